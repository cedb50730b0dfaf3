// The administrative template shipped for Group Policy and Intune against the table of
// values that the policy reader uses: every value is there under the store's key with the
// registry type the reader expects, nothing else is, and the files are well-formed XML whose
// strings and presentations both languages define.
#include "core/policy/policy.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace quenvo {
namespace {

// Paths are built at compile time from the QUENVO_SOURCE_DIR macro, so the tests read the template
// files in the source tree.
const QString kTemplateFolder = QStringLiteral(QUENVO_SOURCE_DIR "/deploy/policy/");

// The registry type and key that one template value writes, compared field by field with a
// PolicyValueSpec.
struct TemplateValue {
    PolicyValueType type;
    QString key;
};

// What parseFile gathers from one file: values keyed by registry value name, string and
// presentation ids referenced (in an .admx) or also defined (in an .adml), and an error text that
// stays empty on success.
struct ParsedTemplate {
    std::map<std::string, TemplateValue> values;
    QSet<QString> strings;
    QSet<QString> presentations;
    QString error;
};

// `$(string.X)` and `$(presentation.X)` references, or the ids an .adml defines.
void collectReferences(const QXmlStreamAttributes& attributes, ParsedTemplate& parsed) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QString value = attribute.value().toString();
        if (value.startsWith("$(string.")) {
            // Drops the 9-character prefix and the closing parenthesis, so "$(string.Title)" gives
            // "Title"; the presentation branch does the same with its 15-character prefix.
            parsed.strings.insert(value.mid(9).chopped(1));
        } else if (value.startsWith("$(presentation.")) {
            parsed.presentations.insert(value.mid(15).chopped(1));
        }
    }
}

// Walks the file once as a stream. It keeps the last policy's key and valueName so that value
// elements inside that policy are filed under its key. Enum state spans from <enum> to </enum>,
// because an enum's type is only known once all its items are seen.
ParsedTemplate parseFile(const QString& path) {
    ParsedTemplate parsed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        parsed.error = "cannot open " + path;
        return parsed;
    }
    QXmlStreamReader xml(&file);
    QString policyKey;
    QString policyValueName;
    bool inEnum = false;
    bool enumHasOnlyStrings = true;
    QString enumValueName;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const QXmlStreamAttributes attributes = xml.attributes();
            // Every start element's attributes are scanned, so references are found even on
            // elements that no branch below handles.
            collectReferences(attributes, parsed);
            if (name == "policy") {
                // A policy without a valueName attribute empties policyValueName, so no decimal
                // inside it is taken as the policy's own value.
                policyKey = attributes.value("key").toString();
                policyValueName = attributes.value("valueName").toString();
            } else if (name == "string" && path.endsWith(".adml")) {
                parsed.strings.insert(attributes.value("id").toString());
            } else if (name == "presentation" && path.endsWith(".adml")) {
                parsed.presentations.insert(attributes.value("id").toString());
            } else if (name == "decimal" && !policyValueName.isEmpty() &&
                       parsed.values.count(policyValueName.toStdString()) == 0) {
                // A policy that is itself the value: enabled and disabled write numbers.
                parsed.values[policyValueName.toStdString()] = {PolicyValueType::Dword, policyKey};
            } else if (name == "text" || name == "decimal" || name == "multiText" ||
                       name == "enum") {
                const QString valueName = attributes.value("valueName").toString();
                // An element without a value name writes nothing of its own. For example, the
                // second decimal of a policy's enabled/disabled pair lands here after the first
                // one has filed the policy's value.
                if (valueName.isEmpty()) {
                    continue;
                }
                // An enum starts as Text and is turned into Dword at its </enum> when needed.
                const PolicyValueType type = name == "decimal"     ? PolicyValueType::Dword
                                             : name == "multiText" ? PolicyValueType::TextList
                                                                   : PolicyValueType::Text;
                parsed.values[valueName.toStdString()] = {type, policyKey};
                if (name == "enum") {
                    inEnum = true;
                    enumHasOnlyStrings = true;
                    enumValueName = valueName;
                }
            } else if (inEnum && name == "value") {
                // An enum's item writes REG_SZ only through <string>.
                xml.readNextStartElement();
                // Reading the item's first child here also keeps that child away from the
                // start-element branches, so a <decimal> inside an enum item is never filed as a
                // value of its own.
                enumHasOnlyStrings = enumHasOnlyStrings && xml.name() == QStringLiteral("string");
            }
        } else if (xml.isEndElement() && xml.name() == QStringLiteral("enum")) {
            inEnum = false;
            if (!enumHasOnlyStrings) {
                // One non-string item makes the whole value Dword; an enum whose items hold
                // <decimal> children is filed as Dword.
                parsed.values[enumValueName.toStdString()].type = PolicyValueType::Dword;
            }
        }
    }
    // The error text is what makes the tests' assertions fail on a malformed file; values gathered
    // before the error are still returned with it.
    if (xml.hasError()) {
        parsed.error = path + ": " + xml.errorString();
    }
    return parsed;
}

TEST(PolicyTemplateTest, EveryValueTheReaderTakesIsInTheTemplateWithItsType) {
    const ParsedTemplate admx = parseFile(kTemplateFolder + "Quenvo.admx");
    ASSERT_TRUE(admx.error.isEmpty()) << admx.error.toStdString();
    for (const PolicyValueSpec& spec : kPolicyValues) {
        SCOPED_TRACE(std::string(spec.name));
        const auto found = admx.values.find(std::string(spec.name));
        ASSERT_NE(found, admx.values.end());
        EXPECT_EQ(found->second.type, spec.type);
        EXPECT_EQ(found->second.key.toStdString(), kPolicyKey);
    }
    // Every spec was found above, so a map larger than the spec table means the template writes a
    // value that no spec names.
    EXPECT_EQ(admx.values.size(), kPolicyValues.size()) << "the template has a value no code reads";
}

TEST(PolicyTemplateTest, BothLanguagesDefineEveryStringAndPresentation) {
    const ParsedTemplate admx = parseFile(kTemplateFolder + "Quenvo.admx");
    ASSERT_TRUE(admx.error.isEmpty()) << admx.error.toStdString();
    // Without any references collected, the loops below would check nothing and pass.
    ASSERT_FALSE(admx.strings.isEmpty());
    for (const char* language : {"es-ES", "en-US"}) {
        SCOPED_TRACE(language);
        const ParsedTemplate adml =
            parseFile(kTemplateFolder + QString::fromLatin1(language) + "/Quenvo.adml");
        ASSERT_TRUE(adml.error.isEmpty()) << adml.error.toStdString();
        for (const QString& id : admx.strings) {
            EXPECT_TRUE(adml.strings.contains(id)) << id.toStdString();
        }
        for (const QString& id : admx.presentations) {
            EXPECT_TRUE(adml.presentations.contains(id)) << id.toStdString();
        }
    }
}

TEST(PolicyTemplateTest, AFileThatIsNotWellFormedIsCaught) {
    // The parse above would pass a broken file silently if errors were not seen.
    QXmlStreamReader xml(QByteArray("<policyDefinitions><policies></policyDefinitions>"));
    while (!xml.atEnd()) {
        xml.readNext();
    }
    EXPECT_TRUE(xml.hasError());
}

} // namespace
} // namespace quenvo
