#include "core/net/proxy_choice.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace quenvo::net {
namespace {

TEST(ProxyChoiceTest, TakesTheProxyThatWindowsNamesForHttps) {
    const std::pair<const char*, const char*> cases[] = {
        {"proxy.corp.example:3128", "http://proxy.corp.example:3128"},
        {"  proxy.corp.example:3128 ; ", "http://proxy.corp.example:3128"},
        {"proxy.corp.example", "http://proxy.corp.example:80"},
        {"http://proxy.corp.example:8080/", "http://proxy.corp.example:8080"},
        {"https://proxy.corp.example", "https://proxy.corp.example:443"},
        {"10.1.2.3:8080", "http://10.1.2.3:8080"},
        {"[2001:db8::1]:8080", "http://[2001:db8::1]:8080"},
        {"http=web.corp.example:80;https=tls.corp.example:8443", "http://tls.corp.example:8443"},
        {"HTTPS=tls.corp.example:8443 proxy.corp.example:3128", "http://tls.corp.example:8443"},
        {"http=web.corp.example:80 proxy.corp.example:3128", "http://proxy.corp.example:3128"},
        {"http=web.corp.example:80", ""},
        {"socks=socks.corp.example:1080", ""},
        {"socks://socks.corp.example:1080", ""},
        {"proxy.corp.example:99999", ""},
        {"proxy.corp.example:port", ""},
        {"user:secret@proxy.corp.example:3128", ""},
        {"", ""},
    };
    for (const auto& [windows, curl] : cases) {
        EXPECT_EQ(CurlProxyFromWindowsList(windows), curl) << windows;
    }
}

TEST(ProxyChoiceTest, TranslatesTheBypassListAsFarAsLibcurlCanSayIt) {
    const std::string loopback = "localhost,127.0.0.0/8,::1";
    const std::pair<const char*, std::string> cases[] = {
        {"", loopback},
        {"<-loopback>", ""},
        {"<local>", loopback},
        {"<LOCAL>;<-loopback>", "localhost"},
        {"intranet.corp.example", loopback + ",intranet.corp.example"},
        {"Intranet.Corp.Example;files", loopback + ",intranet.corp.example,files"},
        {"*.corp.example", loopback + ",corp.example"},
        {".corp.example", loopback + ",.corp.example"},
        {"10.*", loopback + ",10.0.0.0/8"},
        {"192.168.*.*; 172.16.1.*", loopback + ",192.168.0.0/16,172.16.1.0/24"},
        {"192.168.1.20", loopback + ",192.168.1.20"},
        {"[fe80::1]:8080 fe80::2", loopback + ",fe80::1,fe80::2"},
        {"http://build.corp.example:8080", loopback + ",build.corp.example"},
        {"https://*.corp.example", loopback + ",corp.example"},
        {"*corp.example;intra*;*.corp.*;*.*.*.*;10.*.1.*;<other>", loopback},
        {"a.example,b.example", loopback + ",a.example,b.example"},
        {"a.example;a.example", loopback + ",a.example"},
        {"a.example;*;b.example", "*"},
    };
    for (const auto& [windows, curl] : cases) {
        EXPECT_EQ(CurlNoProxyFromWindowsBypass(windows), curl) << windows;
    }
}

TEST(ProxyChoiceTest, ReadsTheVariablesInTheLetterCasesLibcurlReads) {
    struct Case {
        std::map<std::string, std::string> Environment;
        bool NameProxy;
        std::string NoProxy;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{{"https_proxy", "http://p:1"}}, true, ""},
        {{{"HTTPS_PROXY", "http://p:1"}}, true, ""},
        {{{"http_proxy", "http://p:1"}}, true, ""},
        {{{"all_proxy", ""}}, true, ""},
        {{{"ALL_PROXY", "http://p:1"}}, true, ""},
        // Only a CGI program sees HTTP_PROXY, from a request's "Proxy:" header: libcurl
        // never reads it in upper case.
        {{{"HTTP_PROXY", "http://p:1"}}, false, ""},
        {{{"NO_PROXY", "a.example"}}, false, "a.example"},
        {{{"no_proxy", "b.example"}, {"NO_PROXY", "a.example"}}, false, "b.example"},
    };
    for (const auto& c : cases) {
        const auto read = ReadProxyVariables([&](const char* name) -> const char* {
            const auto found = c.Environment.find(name);
            return found == c.Environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(read.NameProxy, c.NameProxy) << testing::PrintToString(c.Environment);
        EXPECT_EQ(read.NoProxy, c.NoProxy) << testing::PrintToString(c.Environment);
    }
}

TEST(ProxyChoiceTest, TheVariablesWinAndTheSystemsProxyComesOnlyWithoutThem) {
    const platform::StaticProxy system{"proxy.corp.example:3128", "*.corp.example;<-loopback>"};
    const platform::StaticProxy unusable{"socks=socks.corp.example:1080", ""};
    struct Case {
        const char* What;
        ProxyVariables Variables;
        std::optional<platform::StaticProxy> System;
        std::optional<CurlProxy> Chosen;
    };
    const Case cases[] = {
        {"nothing set anywhere", {}, std::nullopt, std::nullopt},
        {"a variable names a proxy", {true, ""}, system, std::nullopt},
        {"a variable says no proxy", {true, ""}, std::nullopt, std::nullopt},
        {"only the system",
         {},
         system,
         CurlProxy{"http://proxy.corp.example:3128", "corp.example"}},
        {"no_proxy joins the system's list",
         {false, "a.example, b.example"},
         system,
         CurlProxy{"http://proxy.corp.example:3128", "a.example,b.example,corp.example"}},
        {"no_proxy bypasses all",
         {false, "*"},
         system,
         CurlProxy{"http://proxy.corp.example:3128", "*"}},
        {"a system list with nothing usable", {}, unusable, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseProxy(c.Variables, c.System), c.Chosen) << c.What;
    }
}

} // namespace
} // namespace quenvo::net
