// The column layout of the five configuration tables, written down once: the file reader, the file
// writer and the CSV exporter all walk it, so they cannot disagree about a column.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "data/config_tables.h"

namespace qd::config_schema {

// The kinds of field a row may have. A row without text fields leaves texts out, so no code path
// ever writes a text into a row too small to hold one.
template <class Row>
struct FieldsOf {
    using type = std::variant<int Row::*, float Row::*, std::string Row::*>;
};
template <>
struct FieldsOf<GoldDataDefine> {
    using type = std::variant<int GoldDataDefine::*>;
};

// One column: its name (the CSV header and the row field's name) and the field it fills. Its index
// is its position in the table's column list; its tag follows from the index and the field's type.
template <class Row>
struct Column {
    std::string_view name;
    typename FieldsOf<Row>::type field;
    // A column added after tables were first shipped: a table without it reads as the row's default.
    bool optional = false;

    constexpr FieldType type() const {
        return std::visit(
            [](auto member) {
                using Field = std::remove_cvref_t<decltype(std::declval<Row&>().*member)>;
                if constexpr (std::is_same_v<Field, int>)
                    return FieldType::Int32;
                else if constexpr (std::is_same_v<Field, float>)
                    return FieldType::Float;
                else
                    return FieldType::Text;
            },
            field);
    }
};

template <class Row, size_t N>
struct TableLayout {
    std::string_view name;  // the list field of Table, and the CSV file's stem
    std::vector<Row> Table::*rows;
    std::array<Column<Row>, N> columns;
};

inline constexpr TableLayout<globalDefine, 2> kGlobal{
    "global",
    &Table::global,
    {{{"simpleStep", &globalDefine::simpleStep}, {"simpleList", &globalDefine::simpleList}}}};

inline constexpr TableLayout<GoldDataDefine, 8> kGoldData{
    "GoldData",
    &Table::GoldData,
    {{{"Price_ChangeProp", &GoldDataDefine::Price_ChangeProp},
      {"Price_HammerProp", &GoldDataDefine::Price_HammerProp},
      {"Price_Revival", &GoldDataDefine::Price_Revival},
      {"Gold_perAD", &GoldDataDefine::Gold_perAD},
      {"Gold_Level", &GoldDataDefine::Gold_Level},
      {"Gold_Default", &GoldDataDefine::Gold_Default},
      {"Gold_Day", &GoldDataDefine::Gold_Day},
      {"Gold_Streak", &GoldDataDefine::Gold_Streak, true}}}};

inline constexpr TableLayout<GuideDataDefine, 4> kGuideData{"GuideData",
                                                            &Table::GuideData,
                                                            {{{"ID", &GuideDataDefine::ID},
                                                              {"Guide_List", &GuideDataDefine::Guide_List},
                                                              {"Props_ID", &GuideDataDefine::Props_ID},
                                                              {"Props_Pos", &GuideDataDefine::Props_Pos}}}};

inline constexpr TableLayout<languageDefine, 5> kLanguage{"language",
                                                          &Table::language,
                                                          {{{"ID", &languageDefine::ID},
                                                            {"c_chs", &languageDefine::c_chs},
                                                            {"c_english", &languageDefine::c_english},
                                                            {"c_portuguese", &languageDefine::c_portuguese},
                                                            {"c_russian", &languageDefine::c_russian}}}};

inline constexpr TableLayout<LevelDataDefine, 6> kLevelData{
    "LevelData",
    &Table::LevelData,
    {{{"List", &LevelDataDefine::List},
      {"ID", &LevelDataDefine::ID},
      {"Success_condition", &LevelDataDefine::Success_condition},
      {"Discolor_deploy", &LevelDataDefine::Discolor_deploy},
      {"Difficulty_K", &LevelDataDefine::Difficulty_K},
      {"Par", &LevelDataDefine::Par, true}}}};

// Calls fn(tableIndex, layout) for the five tables in index order.
template <class Fn>
void ForEachTable(Fn&& fn) {
    fn(0, kGlobal);
    fn(1, kGoldData);
    fn(2, kGuideData);
    fn(3, kLanguage);
    fn(4, kLevelData);
}

}  // namespace qd::config_schema
