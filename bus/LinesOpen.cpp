// Why the last open failed, whichever back end tried it.
#include "bus/I2C.h"

namespace I2C {

SerialLines::OpenFailure LastOpenFailure()
{
    const SerialLines::OpenFailure* chosen = ChosenOpenFailure();
    return chosen ? *chosen : SerialLines::LastOpenFailure();
}

}  // namespace I2C
