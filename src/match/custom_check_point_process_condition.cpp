/*
 * Holds only the type definition that matches the header's declaration.
 */
#include "match/custom_check_point_process_condition.h"

KORVANE_DEFINE_TYPE(Korvane::CustomCheckPointProcessCondition)
