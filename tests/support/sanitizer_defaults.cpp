// The sanitizers' settings for every test program, built in: ctest's per-test environment cannot carry more
// than one variable through test discovery, and a test program run by hand should behave the same.
// LSAN_OPTIONS, ASAN_OPTIONS and UBSAN_OPTIONS in the environment still override these.

extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" NODRELL_LSAN_SUPP;
}
