#include "main.h"

void tmainfo::btnOutputOnExecute(QObject*) { }
std::string tmainfo::HomeBankColumn1(QObject*, const rtl::TStringList&, const std::int32_t&) { return {}; }
void tmainfo::btnConvertOnExecute(QObject*) { }
void tmainfo::ConvertFile(QObject*) { }
