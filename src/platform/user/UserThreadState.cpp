/*
 * Gives each calling thread its own state, constructed on first use.
 */
#include "UserThreadState.h"

UserThreadState& UserThread()
{
    thread_local UserThreadState state;
    return state;
}
