// The TRISNAP module's globals.
#include "trisnap_state.h"

IMAGEREQ REQ{};
std::uint8_t* PICTUREDATA = nullptr;
std::uint16_t ROWCENTEROFFSET = 0;
std::uint16_t COLCENTEROFFSET = 0;
