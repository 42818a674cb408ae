#include "main.h"

void tmainfo::btnCloseOnExecute(QObject*) { }
void tmainfo::btnFixCloseOnExecute(QObject*) { }
