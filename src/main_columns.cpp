#include "main.h"

void tmainfo::rbColumnsAllOnChange(QObject*) { }
void tmainfo::rbColumnsSelectOnChange(QObject*) { }
void tmainfo::rbColumnsHomeBankOnChange(QObject*) { }
void tmainfo::lbConvertToOnChange(QObject*) { }
void tmainfo::ieMaxColumnsOnSetValue(QObject*, int&, bool&) { }
void tmainfo::btnNextOnExecute(QObject*) { }
bool tmainfo::ValidateColumn(std::int32_t, std::string&) { return false; }
