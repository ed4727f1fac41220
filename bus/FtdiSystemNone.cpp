// No bit-bang back end on this system (Windows, or Linux built without
// libftdi1): every port stays on the serial lines.
#include "bus/FtdiChoice.h"

namespace FtdiBitBang {

I2C::Chosen ChooseSystemPort(const std::string&) { return {}; }

}  // namespace FtdiBitBang
