#include "main.h"

void tmainfo::LoadCSV(QObject*) { }
void tmainfo::btnInputOnExecute(QObject*) { }
void tmainfo::beInputHeadersOnChange(QObject*) { }
void tmainfo::btnLogClearOnExecute(QObject*) { }
