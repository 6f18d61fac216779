// The parameter tables of docs/scene-format.md against the generator itself: its description (labels, the values
// of each choice), the values that a new generator starts with, and the parameters that scenes may set. The
// module is loaded as `describe` loads it, so the tables cannot drift from what the module says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "describe_command.h"
#include "generator_params.h"
#include "host_test_support.h"
#include "module_loader.h"

namespace {
namespace fs = std::filesystem;
constexpr Int32 kGenerator = 1056134;

struct Row {
  std::string name, id, type, label, startsAt, values, takesEffect;
  int line = 0;
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The rows of every table whose header is that of the parameter tables.
std::vector<Row> ParameterRows(const std::string& markdown) {
  const std::string header = "| name | id | type | label | starts at | values | takes effect |";
  std::vector<Row> rows;
  std::istringstream in(markdown);
  std::string line;
  bool inTable = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line == header) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') {
      inTable = false;
      continue;
    }
    const std::vector<std::string> c = Cells(line);
    EXPECT_EQ(c.size(), 7u) << "line " << number << ": " << line;
    if (c.size() != 7) continue;
    Row r{c[0], c[1], c[2], c[3], c[4], c[5], c[6], number};
    if (r.name.size() > 2 && r.name.front() == '`' && r.name.back() == '`') r.name = r.name.substr(1, r.name.size() - 2);
    rows.push_back(r);
  }
  return rows;
}

// The type word of a parameter as the tables write it (before any unit after a comma).
std::string TypeWord(ParamKind kind, bool choice) {
  switch (kind) {
    case ParamKind::Int32: return choice ? "choice" : "integer";
    case ParamKind::Float: return "number";
    case ParamKind::Bool: return "switch";
    case ParamKind::Vector: return "vector";
    case ParamKind::Time: return "time";
    case ParamKind::ObjectLink: return "object link";
    case ParamKind::TagLink: return "tag link";
    case ParamKind::ObjectList: return "object list";
    case ParamKind::FieldList: return "field list";
    case ParamKind::Button: return "button";
  }
  return "";
}

// The choice values of an entry as "V "LABEL"" pieces, labels without their padding.
std::vector<std::string> Choices(const BaseContainer& settings) {
  std::vector<std::string> out;
  const BaseContainer* c = settings.GetContainerInstance(DESC_CYCLE);
  if (!c) return out;
  for (Int32 i = 0; i < c->GetCount(); ++i) {
    const Int32 value = c->GetIndexId(i);
    out.push_back(std::to_string(value) + " \"" + Trim(c->GetData(value).GetString().GetStd()) + "\"");
  }
  return out;
}

std::vector<std::string> DocumentedChoices(const std::string& cell) {
  std::vector<std::string> out;
  const std::regex piece("(-?[0-9]+) \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), piece); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + " \"" + (*it)[2].str() + "\"");
  return out;
}

// The value that the "starts at" cell gives, as JSON: the text before a remark in parentheses.
nlohmann::json StartsAt(const std::string& cell) {
  const size_t remark = cell.find(" (");
  return nlohmann::json::parse(cell.substr(0, remark), nullptr, false);
}

// Whether a new generator's value of the parameter is the documented one.
void ExpectStartValue(const GeneratorParam& p, const nlohmann::json& v, const BaseContainer& bc, BaseDocument* doc) {
  ASSERT_FALSE(v.is_discarded()) << "not a JSON value";
  switch (p.kind) {
    case ParamKind::Int32:
      ASSERT_TRUE(v.is_number_integer());
      EXPECT_EQ(v.get<Int64>(), bc.GetInt32(p.id));
      break;
    case ParamKind::Float:
      ASSERT_TRUE(v.is_number());
      EXPECT_EQ(v.get<double>(), bc.GetFloat(p.id));
      break;
    case ParamKind::Time:
      ASSERT_TRUE(v.is_number());
      EXPECT_EQ(v.get<double>(), bc.GetTime(p.id).Get());
      break;
    case ParamKind::Bool:
      ASSERT_TRUE(v.is_boolean());
      EXPECT_EQ(v.get<bool>(), bc.GetBool(p.id));
      break;
    case ParamKind::Vector: {
      ASSERT_TRUE(v.is_array() && v.size() == 3);
      const Vector w = bc.GetVector(p.id);
      EXPECT_EQ(Vector(v[0].get<double>(), v[1].get<double>(), v[2].get<double>()), w);
      break;
    }
    case ParamKind::ObjectLink:
    case ParamKind::TagLink:
      EXPECT_TRUE(v.is_null());
      EXPECT_EQ(bc.GetLink(p.id, doc), nullptr);
      break;
    case ParamKind::ObjectList: {
      EXPECT_EQ(v, nlohmann::json::array());
      const auto* list = static_cast<const InExcludeData*>(bc.GetCustomDataType(p.id, ID_INEXCLUDE_DATATYPE));
      EXPECT_TRUE(!list || list->GetObjectCount() == 0);
      break;
    }
    case ParamKind::FieldList: {
      EXPECT_EQ(v, nlohmann::json::array());
      const auto* list = static_cast<const FieldList*>(bc.GetCustomDataType(p.id, ID_FIELDLIST_DATATYPE));
      EXPECT_TRUE(!list || list->GetCount() == 0);
      break;
    }
    case ParamKind::Button: break;
  }
}

class ParameterTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearObjectPlugins();
    std::string error;
    ASSERT_TRUE(module_.Open(ModuleFile("QPX Vantorel R23.xdl64").string(), error)) << error;
    ASSERT_EQ(module_.InitSys(23110), 1);
    ASSERT_EQ(module_.Start(), 1);
    doc_ = BaseDocument::Alloc();
    op_ = BaseObject::Alloc(kGenerator);
    ASSERT_NE(op_, nullptr);
    doc_->InsertObject(op_, nullptr);
    rows_ = ParameterRows(ReadText(fs::path(VANTOREL_SOURCE_DIR) / "docs" / "scene-format.md"));
  }
  void TearDown() override {
    // The object's code lives in the module: it goes before the module does.
    if (doc_) BaseDocument::Free(doc_);
    module_.End();
    ClearObjectPlugins();
  }
  // The ids that the description of the generator holds with its values as they are.
  std::set<Int32> DescribedNow() {
    std::set<Int32> ids;
    Description* d = Description::Alloc();
    DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
    if (GetNodeDescription(op_, d, flags))
      for (Int32 i = 0; i < d->GetEntryCount(); ++i) ids.insert(d->GetEntry(i).id.GetFirstId());
    Description::Free(d);
    return ids;
  }

  LoadedModule module_;
  BaseDocument* doc_ = nullptr;
  BaseObject* op_ = nullptr;
  std::vector<Row> rows_;
};

TEST_F(ParameterTableTest, EveryParameterThatASceneMaySetHasOneRowThatAgreesWithTheModule) {
  ASSERT_FALSE(rows_.empty());
  const BaseContainer start = *op_->GetDataInstance();
  const std::map<Int32, DescriptionEntry> described = DescribableEntries(op_);
  std::map<std::string, const Row*> byName;
  for (const Row& r : rows_) {
    EXPECT_TRUE(byName.emplace(r.name, &r).second) << r.name << " has two rows (line " << r.line << ")";
    const GeneratorParam* p = FindGeneratorParam(r.name);
    EXPECT_TRUE(p && p->kind != ParamKind::Button) << "line " << r.line << ": " << r.name
                                                   << " is no parameter that a scene may set";
  }
  for (const GeneratorParam& p : GeneratorParams()) {
    if (p.kind == ParamKind::Button) continue;
    SCOPED_TRACE(p.name);
    const auto row = byName.find(p.name);
    ASSERT_NE(row, byName.end()) << "no row";
    const Row& r = *row->second;
    EXPECT_EQ(r.id, std::to_string(p.id));
    const auto entry = described.find(p.id);
    const bool shown = entry != described.end();
    const std::vector<std::string> choices = shown ? Choices(entry->second.settings) : std::vector<std::string>();
    EXPECT_EQ(r.type.substr(0, r.type.find(',')), TypeWord(p.kind, !choices.empty()));
    const GeData* label = shown ? entry->second.settings.GetDataPointer(DESC_NAME) : nullptr;
    EXPECT_EQ(r.label, shown ? "\"" + Trim(label ? label->GetString().GetStd() : "") + "\"" : "(not shown)");
    EXPECT_EQ(DocumentedChoices(r.values), choices) << r.values;
    ExpectStartValue(p, StartsAt(r.startsAt), start, doc_);
  }
}

TEST_F(ParameterTableTest, EveryParameterThatANewGeneratorHidesOrGreysSaysWhenItTakesEffect) {
  // Hidden until a choice takes some value: the row names that choice.
  const std::set<Int32> atStart = DescribedNow();
  const std::map<Int32, DescriptionEntry> described = DescribableEntries(op_);
  std::map<std::string, const Row*> byName;
  for (const Row& r : rows_) byName.emplace(r.name, &r);
  const BaseContainer start = *op_->GetDataInstance();
  for (const auto& [choiceId, choiceEntry] : described) {
    const GeneratorParam* choice = FindGeneratorParam(choiceId);
    for (const std::string& value : Choices(choiceEntry.settings)) {
      op_->GetDataInstance()->SetInt32(choiceId, std::stoi(value));
      for (Int32 id : DescribedNow()) {
        const GeneratorParam* p = FindGeneratorParam(id);
        if (atStart.count(id) || !p || p->kind == ParamKind::Button || !byName.count(p->name)) continue;
        EXPECT_NE(byName[p->name]->takesEffect.find(std::string("`") + choice->name + "`"), std::string::npos)
            << p->name << " is shown only with " << choice->name << " " << value;
      }
      *op_->GetDataInstance() = start;
    }
  }
  // Greyed for the starting values: the row says with what it takes effect.
  int greyed = 0;
  for (const auto& [id, entry] : described) {
    const GeneratorParam* p = FindGeneratorParam(id);
    if (!p || p->kind == ParamKind::Button || !byName.count(p->name)) continue;
    if (op_->GetNodeData()->GetDEnabling(op_, entry.id, GeData(), DESCFLAGS_ENABLE::NONE, &entry.settings)) continue;
    ++greyed;
    EXPECT_NE(byName[p->name]->takesEffect.find("only with `"), std::string::npos) << p->name << " is greyed";
  }
  EXPECT_GT(greyed, 0);  // the rule above was put to work
  // The pairs that users miss most.
  EXPECT_NE(byName["EmitterObjectLink"]->takesEffect.find("`Orientation` 6"), std::string::npos);
  EXPECT_NE(byName["EmitterMatrixLink"]->takesEffect.find("`Orientation` 7"), std::string::npos);
  EXPECT_NE(byName["MultiplierField"]->takesEffect.find("`FieldMultiply`"), std::string::npos);
}

}  // namespace
