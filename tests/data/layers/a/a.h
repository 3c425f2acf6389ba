#pragma once
#include "b/b.h"
#include "a.h"
#include "no/such.h"
#include <vector>
