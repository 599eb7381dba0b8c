// The one static instance of the launch state.
#include "launch/state.h"

LaunchState state;
char passScratch[TextCapacity];

void resetLaunchState() {
    state = LaunchState();
    for (int i = 0; i < TextCapacity; i++) passScratch[i] = 0;
}
