#pragma once
#include "sub/s.h"
