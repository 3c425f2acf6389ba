#include "a/a.h"
#include "c.h"
