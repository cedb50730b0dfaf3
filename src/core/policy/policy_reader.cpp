/*
 * Builds a Policy from raw named values, whatever source holds them. ReadRegistryPolicy and
 * ReadPolicyFile each turn their source into name and PolicyRawValue pairs, typed as the source
 * gives them. PolicyFromValues then checks each pair against kPolicyValues: an unknown name, a
 * wrong type or an out-of-range value becomes a line in problems, and the rest are stored.
 * ReadMachinePolicy chooses the source, and LogPolicy writes the result to the run log.
 */
#include "core/policy/policy_reader.h"

#include "core/catalogue/file_name_rule.h"
#include "core/catalogue/signed_catalogue.h"
#include "core/log/run_log.h"
#include "platform/formats/ascii_text.h"
#include "platform/policy_file.h"
#include "platform/registry.h"

#include <filesystem>
#include <simdjson.h>
#include <system_error>

namespace quenvo {

namespace {

// A file must name this format and exactly this version. A file of any other version is refused
// whole rather than read in part.
inline constexpr const char* kPolicyFormat = "quenvo-policy";
inline constexpr int kPolicyFormatVersion = 1;

// Each type is named in both the file's and the registry's terms, because the same message serves
// both sources.
std::string typeName(PolicyValueType type) {
    switch (type) {
    case PolicyValueType::Dword:
        return "un número (REG_DWORD)";
    case PolicyValueType::TextList:
        return "una lista de textos (REG_MULTI_SZ)";
    case PolicyValueType::Text:
        break;
    }
    return "un texto (REG_SZ)";
}

// Every problem about one value starts the same way, e.g. "Directiva de la organización «Source»
// ignorada: está vacío".
std::string ignored(std::string_view name, const std::string& why) {
    return "Directiva de la organización «" + std::string(name) + "» ignorada: " + why;
}

bool startsWithAddressScheme(std::string_view url) {
    for (const std::string_view scheme :
         {std::string_view("https://"), std::string_view("http://")}) {
        if (url.size() > scheme.size() &&
            formats::equalsIgnoringAsciiCase(url.substr(0, scheme.size()), scheme)) {
            return true;
        }
    }
    return false;
}

// One word of a fixed set, ASCII letter case ignored; its index, or nothing.
template <std::size_t N>
std::optional<std::size_t> wordIndex(const std::string& text,
                                     const std::array<std::string_view, N>& words) {
    // The index found becomes an enum value, so each word list must stay in the order of its
    // enumerators.
    for (std::size_t i = 0; i < N; ++i) {
        if (formats::equalsIgnoringAsciiCase(text, words[i])) {
            return i;
        }
    }
    return std::nullopt;
}

// Applies one value of the right type to the policy; the problem when it is out of range.
std::optional<std::string> applyText(Policy& policy, std::string_view name,
                                     const std::string& text) {
    // The caller passes the table's spelling of the name, so these exact comparisons match even
    // when the source wrote "catalogurl".
    if (name == "CatalogUrl") {
        if (!startsWithAddressScheme(text)) {
            return "no es una dirección https:// ni http:// («" + text + "»)";
        }
        policy.catalogUrl = text;
    } else if (name == "Source") {
        if (text.empty()) {
            return std::string("está vacío");
        }
        policy.source = text;
    } else if (name == "RunningApplications") {
        // The order follows RunningApplicationsAction {Skip, Close, Ask}: "Close" is found at
        // index 1 and becomes Close.
        static constexpr std::array<std::string_view, 3> kWords{"skip", "close", "ask"};
        const std::optional<std::size_t> index = wordIndex(text, kWords);
        if (!index) {
            return "debe ser skip, close o ask («" + text + "»)";
        }
        policy.runningApplications = static_cast<RunningApplicationsAction>(*index);
    } else if (name == "RebootPendingAction") {
        // The order follows RebootPendingAction {Continue, Stop}.
        static constexpr std::array<std::string_view, 2> kWords{"continue", "stop"};
        const std::optional<std::size_t> index = wordIndex(text, kWords);
        if (!index) {
            return "debe ser continue o stop («" + text + "»)";
        }
        policy.rebootPendingAction = static_cast<RebootPendingAction>(*index);
    }
    return std::nullopt;
}

std::optional<std::string> applyNumber(Policy& policy, std::string_view name,
                                       std::uint64_t number) {
    // For example, MaxDeferrals 2000 gives "fuera del intervalo de 0 a 1000 (2000)".
    const auto outOfRange = [number](std::uint64_t highest) {
        return "fuera del intervalo de 0 a " + std::to_string(highest) + " (" +
               std::to_string(number) + ")";
    };
    // Numbers arrive as 64 bits, so a JSON value too large for a DWORD is refused here rather than
    // cut short.
    if (name == "InstallerTimeout") {
        if (number > kMaxPolicyInstallerTimeout) {
            return outOfRange(kMaxPolicyInstallerTimeout);
        }
        policy.installerTimeout = std::chrono::seconds(number);
    } else if (name == "MaxDeferrals") {
        if (number > kMaxPolicyDeferrals) {
            return outOfRange(kMaxPolicyDeferrals);
        }
        // The check above keeps the number at most 1000, so the narrowing cast keeps it whole.
        policy.maxDeferrals = static_cast<std::uint32_t>(number);
    } else if (name == "AllowSkipVersion") {
        if (number > 1) {
            return "debe ser 0 o 1 (" + std::to_string(number) + ")";
        }
        // Only 0 and 1 are taken. A number such as 2 is refused rather than read as true.
        policy.allowSkipVersion = number == 1;
    }
    return std::nullopt;
}

void applyTextList(Policy& policy, std::string_view name, const std::vector<std::string>& texts) {
    // Only ExcludedApplications is a list: each name is checked on its own.
    for (const std::string& file : texts) {
        // A bad name drops only itself, and the other names in the list still apply.
        if (const std::optional<std::string> fault = FileNameFault(file)) {
            policy.problems.push_back(ignored(name, "«" + ShownFileName(file) +
                                                        "» no es un nombre de archivo del "
                                                        "catálogo (" +
                                                        *fault + ")"));
            continue;
        }
        // A repeat that differs only in letter case is kept once: "A.exe" followed by "a.exe"
        // keeps "A.exe".
        if (!policy.excludes(file)) {
            policy.excludedApplications.push_back(file);
        }
    }
}

// Names match in any ASCII letter case, and the caller then uses the table's spelling from the
// spec returned.
const PolicyValueSpec* findSpec(std::string_view name) {
    for (const PolicyValueSpec& spec : kPolicyValues) {
        if (formats::equalsIgnoringAsciiCase(spec.name, name)) {
            return &spec;
        }
    }
    return nullptr;
}

// Names what a value actually is, for the wrong-type message, e.g. "debe ser un número
// (REG_DWORD), no un texto (REG_SZ)".
std::string describe(const PolicyRawValue& value) {
    if (std::holds_alternative<std::string>(value)) {
        return typeName(PolicyValueType::Text);
    }
    if (std::holds_alternative<std::uint64_t>(value)) {
        return typeName(PolicyValueType::Dword);
    }
    if (std::holds_alternative<std::vector<std::string>>(value)) {
        return typeName(PolicyValueType::TextList);
    }
    // Only PolicyOtherType is left at this point, and it carries its own description from the
    // reader.
    return std::get<PolicyOtherType>(value).description;
}

} // namespace

// Values are applied in the order given. A name given twice lets the later value overwrite a
// single setting, while ExcludedApplications adds to its list. A value that fails leaves whatever
// an earlier one set.
Policy PolicyFromValues(const PolicyRawValues& values) {
    Policy policy;
    for (const auto& [name, value] : values) {
        const PolicyValueSpec* spec = findSpec(name);
        if (spec == nullptr) {
            policy.problems.push_back(ignored(name, "Quenvo no conoce este valor"));
            continue;
        }
        std::optional<std::string> problem;
        if (spec->type == PolicyValueType::Text && std::holds_alternative<std::string>(value)) {
            problem = applyText(policy, spec->name, std::get<std::string>(value));
        } else if (spec->type == PolicyValueType::Dword &&
                   std::holds_alternative<std::uint64_t>(value)) {
            problem = applyNumber(policy, spec->name, std::get<std::uint64_t>(value));
        } else if (spec->type == PolicyValueType::TextList &&
                   std::holds_alternative<std::vector<std::string>>(value)) {
            applyTextList(policy, spec->name, std::get<std::vector<std::string>>(value));
        } else {
            // The source's type and the table's type disagree, so nothing is applied and the
            // problem names both types.
            problem = "debe ser " + typeName(spec->type) + ", no " + describe(value);
        }
        if (problem) {
            policy.problems.push_back(ignored(spec->name, *problem));
        }
    }
    return policy;
}

namespace {

// What a registry value that is not of the expected type is, when it exists at all.
std::optional<PolicyRawValue> otherRegistryValue(platform::RegistryReader& registry,
                                                 std::string_view name) {
    // readString throws InvalidRegistryDataType for a value that is not text, and an empty text is
    // treated as absent. The DWORD and list reads are tried next.
    try {
        std::string text = registry.readString(name);
        if (!text.empty()) {
            return PolicyRawValue(std::move(text));
        }
    } catch (const platform::InvalidRegistryDataType&) {
        // Neither text nor the types below: another type altogether.
        if (!registry.readDword(name) && !registry.readMultiString(name)) {
            return PolicyRawValue(PolicyOtherType{"otro tipo de valor del registro"});
        }
    }
    if (const std::optional<std::uint32_t> number = registry.readDword(name)) {
        return PolicyRawValue(std::uint64_t{*number});
    }
    if (std::optional<std::vector<std::string>> texts = registry.readMultiString(name)) {
        return PolicyRawValue(std::move(*texts));
    }
    // Nothing exists under this name, so the value is simply unset and no problem is recorded.
    return std::nullopt;
}

// Reads the value as the table's type first. Only when that fails is it read as any type, so a
// value of the wrong type is reported rather than silently missing.
std::optional<PolicyRawValue> registryValue(platform::RegistryReader& registry,
                                            const PolicyValueSpec& spec) {
    switch (spec.type) {
    case PolicyValueType::Dword:
        if (const std::optional<std::uint32_t> number = registry.readDword(spec.name)) {
            return PolicyRawValue(std::uint64_t{*number});
        }
        break;
    case PolicyValueType::TextList:
        if (std::optional<std::vector<std::string>> texts = registry.readMultiString(spec.name)) {
            return PolicyRawValue(std::move(*texts));
        }
        break;
    case PolicyValueType::Text:
        try {
            std::string text = registry.readString(spec.name);
            // An empty REG_SZ is treated as unset.
            if (!text.empty()) {
                return PolicyRawValue(std::move(text));
            }
        } catch (const platform::InvalidRegistryDataType&) {
            // Told below by the type it has.
        }
        break;
    }
    return otherRegistryValue(registry, spec.name);
}

} // namespace

Policy ReadRegistryPolicy(platform::RegistryReader& registry) {
    // Policy is machine-wide. The explicit 64-bit view makes a 32-bit build read the same key that
    // 64-bit tools write.
    registry.setRoot(platform::RegistryRoot::LocalMachine);
    // A missing key gives an empty policy with no problems.
    if (!registry.openKeyReadOnly(kPolicyKey, platform::RegistryView::Wow64_64Key)) {
        return {};
    }
    PolicyRawValues values;
    // Only names in the table are looked up here. Unlike in a file, an unknown registry value
    // never becomes a problem.
    for (const PolicyValueSpec& spec : kPolicyValues) {
        if (std::optional<PolicyRawValue> value = registryValue(registry, spec)) {
            values.emplace_back(std::string(spec.name), std::move(*value));
        }
    }
    registry.closeKey();
    return PolicyFromValues(values);
}

namespace {

// The order of attempts matters: text, then unsigned whole number, then list. A negative or
// fractional number such as -1 or 2.5 fails get_uint64 and is only described further down.
PolicyRawValue jsonValue(simdjson::dom::element element) {
    std::string_view text;
    if (element.get_string().get(text) == simdjson::SUCCESS) {
        return std::string(text);
    }
    std::uint64_t number = 0;
    if (element.get_uint64().get(number) == simdjson::SUCCESS) {
        return number;
    }
    simdjson::dom::array array;
    if (element.get_array().get(array) == simdjson::SUCCESS) {
        std::vector<std::string> texts;
        for (const simdjson::dom::element item : array) {
            if (item.get_string().get(text) != simdjson::SUCCESS) {
                // A single item that is not text makes the whole list another type, so none of the
                // list applies.
                return PolicyOtherType{"una lista con elementos que no son textos"};
            }
            texts.emplace_back(text);
        }
        return texts;
    }
    if (element.is_number()) {
        return PolicyOtherType{"un número negativo o con decimales"};
    }
    if (element.is_bool()) {
        return PolicyOtherType{"true o false"};
    }
    return PolicyOtherType{"otro tipo de valor JSON"};
}

Policy fileProblem(const std::string& path, const std::string& why) {
    Policy policy;
    policy.problems.push_back("La directiva de la organización «" + path + "» se ignora: " + why);
    return policy;
}

} // namespace

Policy ReadPolicyFile(const std::string& path) {
    std::error_code error;
    // An error while checking counts as a missing file, which gives an empty policy with no
    // problem.
    if (!std::filesystem::exists(path, error)) {
        return {};
    }
    const std::optional<std::string> text = ReadKeptFile(path);
    if (!text) {
        return fileProblem(path, "no se puede leer");
    }
    const std::string& json = *text;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::object object;
    // The root must be an object: an array or a bare value is refused like text that is not JSON.
    if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS ||
        root.get_object().get(object) != simdjson::SUCCESS) {
        return fileProblem(path, "no es un objeto JSON válido");
    }
    std::string_view format;
    std::int64_t version = 0;
    if (object.at_key("format").get_string().get(format) != simdjson::SUCCESS ||
        format != kPolicyFormat) {
        return fileProblem(path, std::string("no es de formato «") + kPolicyFormat + "»");
    }
    if (object.at_key("version").get_int64().get(version) != simdjson::SUCCESS ||
        version != kPolicyFormatVersion) {
        return fileProblem(path, "es de una versión que Quenvo no conoce");
    }
    PolicyRawValues values;
    for (const simdjson::dom::key_value_pair member : object) {
        // format and version are not policy values. Skipping them keeps them out of the
        // unknown-name problems.
        if (member.key == "format" || member.key == "version") {
            continue;
        }
        // Every other key is passed on, so an unknown key is reported by PolicyFromValues.
        values.emplace_back(std::string(member.key), jsonValue(member.value));
    }
    return PolicyFromValues(values);
}

// An empty path means the platform keeps its policy in the registry instead of a file.
Policy ReadMachinePolicy() {
    const std::string file = platform::machinePolicyFile();
    if (!file.empty()) {
        return ReadPolicyFile(file);
    }
    const std::unique_ptr<platform::RegistryReader> registry = platform::createRegistryReader();
    return ReadRegistryPolicy(*registry);
}

void LogPolicy(const Policy& policy) {
    for (const std::string& line : PolicyLogLines(policy)) {
        LogLine(line);
    }
}

} // namespace quenvo
