/*
 * Throws the range errors for the header's templates, which therefore need no exception header
 * themselves.
 */
#include "masterserver/net/endian_bit_converter.h"

#include <stdexcept>

namespace Vessik::Networking {

void ThrowStartIndexOutOfRange() { throw std::out_of_range("startIndex"); }
void ThrowBufferTooSmall() { throw std::invalid_argument("Buffer not big enough for value"); }

}  // namespace Vessik::Networking
