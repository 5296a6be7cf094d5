/*
 * Stores one tap, turning the tube pointer into a weak handle.
 */
#include "board/InputOrder.h"

#include "board/StackObject.h"

InputOrder::InputOrder(StackObject* stack, bool _isStart, int32_t _touchId)
    : isStart(_isStart), stackObject(stack), touchId(_touchId) {}
