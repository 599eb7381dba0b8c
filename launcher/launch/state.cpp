// The one static instance of the launch state.
#include "launch/state.h"
#include "common/text.h"

LaunchState state;
char passScratch[TextCapacity];

void setInitialLaunchValues() {
    textCopy(state.messageTitle, sizeof state.messageTitle, "Pravonix");
    state.splashSecondsLeft = 60;
}

void resetLaunchState() {
    state = LaunchState();
    setTextsAreUtf8(0);
    setInitialLaunchValues();
    for (int i = 0; i < TextCapacity; i++) passScratch[i] = 0;
}
