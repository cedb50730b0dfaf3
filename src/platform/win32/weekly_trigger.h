// The Task Scheduler's weekly trigger, which mingw-w64's taskschd.h does not declare: the
// interface as Windows defines it (its methods after ITrigger's, in this order) and its IID.
#pragma once

#include <windows.h>

#include <taskschd.h>

namespace quenvo::platform::win32 {

// {5038FC98-82FF-436D-8728-A512A57C9DC1}
inline constexpr IID kWeeklyTriggerIid = {
    0x5038fc98, 0x82ff, 0x436d, {0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1}};

// A COM object ends through Release, never through delete: no virtual destructor, as in the
// system's own interfaces (whose header the compiler does not warn about).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// NOLINTBEGIN(readability-identifier-naming): the system's own names.
struct WeeklyTrigger : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WeeksInterval(short weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
// NOLINTEND(readability-identifier-naming)
#pragma GCC diagnostic pop

} // namespace quenvo::platform::win32
