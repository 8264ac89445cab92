#pragma once

#include "core/SysUtils.h"

// A media device that cannot be opened or is not open; the message is the device's text.
// Its own header, so that the synthesizer raises it without knowing the player above it.
class EMCIDeviceError : public Exception
{
public:
    using Exception::Exception;
};
