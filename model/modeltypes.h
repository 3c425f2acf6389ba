#pragma once
// Value kinds and change origins shared by the parameter map, the global map
// and their users. Plain constants; no state.

// Value kinds, as stored in the tables and returned by kind() / kindOf().
enum : int { KIND_FLOAT = 1, KIND_INT = 2, KIND_BOOL = 3 };

// Change origins passed to every setter and on to the change callbacks.
enum : int { ORIGIN_USER = 0, ORIGIN_PROCESSOR = 1, ORIGIN_BOTH = 2 };
