#include "bench.h"

// What a user would otherwise run on the same files. `cat` and `wc -l` only read: they are the floor that any
// reader of the file meets. Miller reads CSV properly but is slow, so it gets the 100 MB sample files; its
// MB/s still compares with the program's.
NODRELL_BENCH_COMMAND("floor-cat", "narrow", "cat", "{}");
NODRELL_BENCH_COMMAND("floor-cat-quoted", "quoted", "cat", "{}");

// A check: every record read and counted.
NODRELL_BENCH_COMMAND("peer-mlr-check", "sample", "mlr", "--icsv", "--implicit-csv-header", "--opprint", "count", "{}");
NODRELL_BENCH_COMMAND(
    "peer-mlr-check-quoted", "sample-quoted", "mlr", "--icsv", "--implicit-csv-header", "--opprint", "count", "{}");
// A conversion: every record read and written again as CSV.
NODRELL_BENCH_COMMAND(
    "peer-mlr-convert", "sample", "mlr", "--csv", "--implicit-csv-header", "--headerless-csv-output", "cat", "{}");
NODRELL_BENCH_COMMAND("peer-mlr-convert-quoted", "sample-quoted", "mlr", "--csv", "--implicit-csv-header",
    "--headerless-csv-output", "cat", "{}");
// Three columns picked and reordered.
NODRELL_BENCH_COMMAND("peer-mlr-select3", "sample", "mlr", "--csv", "--implicit-csv-header", "--headerless-csv-output",
    "cut", "-o", "-f", "3,1,2", "{}");

// The peak resident size of a check and of a conversion of the large file against the same for 1 MB.
NODRELL_BENCH_MEMORY("memory-convert", "convert-narrow", "narrow", "tiny");
NODRELL_BENCH_MEMORY("memory-load", "load-narrow", "narrow", "tiny");
