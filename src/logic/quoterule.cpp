#include "quoterule.h"
