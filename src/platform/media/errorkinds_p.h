#pragma once

#include "platform/media/hresult.h"
#include "platform/media/mediaerror.h"

namespace media {

// The kind of failure an engine result code stands for; E_FAIL and codes without a kind of
// their own are Failed. Only failures are asked about.
ErrorKind errorKindFor(HResult code);

inline base::Unexpected<Error> failureFor(HResult code)
{
    return failure(errorKindFor(code));
}

} // namespace media
