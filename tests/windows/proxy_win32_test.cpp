// The system's static proxy as WinHTTP reads it: the machine's (what "netsh winhttp set
// proxy" writes) and the user's (Windows' proxy settings), which comes first; and the
// store's choice from it.
#include "core/net/proxy_choice.h"
#include "platform/proxy.h"
#include "support/sandbox.h"
#include "win_test_support.h"

#include <windows.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <winhttp.h>

namespace quenvo {
namespace {

const std::wstring kConnections =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kUserSettings = L"DefaultConnectionSettings";

// The machine's setting for the scope, put back afterwards.
class MachineProxy {
  public:
    MachineProxy(const wchar_t* proxy, const wchar_t* bypass) {
        EXPECT_TRUE(WinHttpGetDefaultProxyConfiguration(&saved_));
        WINHTTP_PROXY_INFO info{};
        info.dwAccessType =
            proxy != nullptr ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY;
        info.lpszProxy = const_cast<wchar_t*>(proxy);
        info.lpszProxyBypass = const_cast<wchar_t*>(bypass);
        EXPECT_TRUE(WinHttpSetDefaultProxyConfiguration(&info)) << GetLastError();
    }
    ~MachineProxy() {
        WinHttpSetDefaultProxyConfiguration(&saved_);
        GlobalFree(saved_.lpszProxy);
        GlobalFree(saved_.lpszProxyBypass);
    }
    MachineProxy(const MachineProxy&) = delete;
    MachineProxy& operator=(const MachineProxy&) = delete;

  private:
    WINHTTP_PROXY_INFO saved_{};
};

void AppendCounted(std::string& blob, const std::string& text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    blob.append(reinterpret_cast<const char*>(&size), sizeof(size));
    blob += text;
}

// The user's setting for the scope, in the binary form that Windows' settings write; the
// value is removed afterwards (the tests' prefix has none of its own).
class UserProxy {
  public:
    UserProxy(const std::string& proxy, const std::string& bypass)
        : key_(HKEY_CURRENT_USER, kConnections, 0) {
        // Version, change counter, flags (direct and proxy), proxy, bypass list, no
        // configuration script, then reserved bytes.
        std::string blob;
        for (const std::uint32_t field : {0x46U, 1U, 0x3U}) {
            blob.append(reinterpret_cast<const char*>(&field), sizeof(field));
        }
        AppendCounted(blob, proxy);
        AppendCounted(blob, bypass);
        AppendCounted(blob, "");
        blob.append(32, '\0');
        key_.raw(kUserSettings, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    }
    ~UserProxy() { key_.remove(kUserSettings); }
    UserProxy(const UserProxy&) = delete;
    UserProxy& operator=(const UserProxy&) = delete;

  private:
    test::WritableKey key_;
};

class SystemProxyWin32Test : public ::testing::Test {
  protected:
    // Wine's WinHTTP takes http_proxy for the machine's setting when it has none.
    test::ScopedEnv httpProxy{"http_proxy", std::nullopt};
};

TEST_F(SystemProxyWin32Test, NoStaticProxyGivesNothing) {
    const MachineProxy machine(nullptr, nullptr);
    EXPECT_FALSE(platform::systemStaticProxy());
}

TEST_F(SystemProxyWin32Test, ReadsTheMachinesStaticProxyAndItsBypassList) {
    const MachineProxy machine(L"proxy.corp.example:3128", L"*.corp.example;<local>");
    const auto found = platform::systemStaticProxy();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->proxy, "proxy.corp.example:3128");
    EXPECT_EQ(found->bypass, "*.corp.example;<local>");
    EXPECT_EQ(net::ChooseProxy({}, found),
              (net::CurlProxy{"http://proxy.corp.example:3128",
                              "localhost,127.0.0.0/8,::1,corp.example"}));
}

TEST_F(SystemProxyWin32Test, TheUsersStaticProxyComesBeforeTheMachines) {
    const MachineProxy machine(L"machine.corp.example:3128", nullptr);
    const UserProxy user("https=user.corp.example:8443", "<-loopback>;10.*");
    const auto found = platform::systemStaticProxy();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->proxy, "https=user.corp.example:8443");
    EXPECT_EQ(found->bypass, "<-loopback>;10.*");
    EXPECT_EQ(net::ChooseProxy({}, found),
              (net::CurlProxy{"http://user.corp.example:8443", "10.0.0.0/8"}));
}

} // namespace
} // namespace quenvo
