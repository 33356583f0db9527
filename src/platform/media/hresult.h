/*
 * Defines the signed 32-bit result code that media calls return, the two tests for it, and the
 * event codes of the graph. The top bit of a code marks failure, so as a signed number each E_ and
 * VFW_E_ value is negative, while the S_ and VFW_S_ values are zero or positive. Callers test with
 * succeeded() or failed() and not against S_OK, because there is more than one success value.
 */
#pragma once

#include <cstdint>

// Result codes of the media layer. The values are the ones Windows uses for the
// same situations, so that a failure report shows a number people can look up.
namespace media {

using HResult = std::int32_t;

constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;
constexpr HResult VFW_S_PARTIAL_RENDER = 0x00040242;

constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
constexpr HResult E_ABORT = static_cast<HResult>(0x80004004u);
constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);
constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
// The low 16 bits hold the Win32 error number, here 2.
constexpr HResult E_FILE_NOT_FOUND =
    static_cast<HResult>(0x80070002u); // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HResult E_ACCESS_DENIED =
    static_cast<HResult>(0x80070005u); // HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)

constexpr HResult VFW_E_INVALIDMEDIATYPE = static_cast<HResult>(0x80040200u);
constexpr HResult VFW_E_ALREADY_CONNECTED = static_cast<HResult>(0x80040204u);
constexpr HResult VFW_E_NOT_CONNECTED = static_cast<HResult>(0x80040209u);
constexpr HResult VFW_E_NOT_FOUND = static_cast<HResult>(0x80040216u);
constexpr HResult VFW_E_CANNOT_CONNECT = static_cast<HResult>(0x80040217u);
constexpr HResult VFW_E_CANNOT_RENDER = static_cast<HResult>(0x80040218u);
constexpr HResult VFW_E_WRONG_STATE = static_cast<HResult>(0x80040227u);
constexpr HResult VFW_E_TIMEOUT = static_cast<HResult>(0x8004022Eu);
constexpr HResult VFW_E_INVALID_FILE_FORMAT = static_cast<HResult>(0x8004022Fu);
constexpr HResult VFW_E_UNKNOWN_FILE_TYPE = static_cast<HResult>(0x80040240u);
constexpr HResult VFW_E_UNSUPPORTED_STREAM = static_cast<HResult>(0x80040265u);
constexpr HResult VFW_E_NO_AUDIO_HARDWARE = static_cast<HResult>(0x80040256u);

// E_FAIL, 0x80004005, is -2147467259 as a signed number and fails this test; S_FALSE, 1, passes
// it.
inline constexpr bool succeeded(HResult hr)
{
    return hr >= 0;
}
inline constexpr bool failed(HResult hr)
{
    return hr < 0;
}

// Graph event codes delivered by FilterGraph::getEvent.
constexpr long EC_COMPLETE = 0x01;
// Event codes are not results: failed() would take this 3 for a success.
constexpr long EC_ERRORABORT = 0x03;

} // namespace media
