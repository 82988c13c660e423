// The five configuration tables of the table file ("Config"): their row records, `Table`, and
// the readers of the list cells that other parts of the game parse.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/table_file.h"

namespace qd {

// Global shape-supply settings; only the first row is used.
struct globalDefine {
    std::string simpleStep;  // shape ids (levelID texts of shape files) separated by ","
    std::string simpleList;  // decimal shape numbers separated by ",", in supply order

    // The pieces of simpleStep, unchanged.
    std::vector<std::string> SimpleStep() const;
    // The numbers of simpleList; none (with an error line) when a piece is not a decimal int.
    std::optional<std::vector<int>> SimpleList() const;
    bool operator==(const globalDefine&) const = default;
};

// Coin prices and rewards; only the first row is used.
struct GoldDataDefine {
    int Price_ChangeProp = 0;
    int Price_HammerProp = 0;
    int Price_Revival = 0;
    int Gold_perAD = 0;
    int Gold_Level = 0;
    int Gold_Default = 0;
    int Gold_Day = 0;
    int Gold_Streak = 0;  // coins each step of a clearing streak adds; 0 in tables that lack it
    bool operator==(const GoldDataDefine&) const = default;
};

// Where a tutorial puts its special item: the tray slot of the carrying shape, then the row
// (0 = the piece's bottom row) and column of the carrying block.
struct PropsPosition {
    int slot = 0, row = 0, col = 0;
    bool operator==(const PropsPosition&) const = default;
};

// One tutorial guide.
struct GuideDataDefine {
    int ID = 0;              // the level the guide belongs to
    std::string Guide_List;  // decimal shape numbers; the first three fill the first tray
    std::string Props_ID;    // empty, or the ItemType value of the item placed on a tray shape
    std::string Props_Pos;   // "slot,row,col"

    // None (with an error line) when a piece is not a decimal int.
    std::optional<std::vector<int>> GuideList() const;
    // 0 for an empty cell; none (with an error line) when it is not a decimal int.
    std::optional<int> PropsID() const;
    // None when the cell does not have exactly three pieces (no item), or (with an error line)
    // when one of them is not a decimal int.
    std::optional<PropsPosition> PropsPos() const;
    bool operator==(const GuideDataDefine&) const = default;
};

// One localized text, one column per language.
struct languageDefine {
    std::string ID;  // the lookup key
    std::string c_chs;
    std::string c_english;
    std::string c_portuguese;
    std::string c_russian;
    bool operator==(const languageDefine&) const = default;
};

// One level's targets and difficulty.
struct LevelDataDefine {
    int List = 0;                   // kept, unused by the game
    int ID = 0;                     // the level number
    std::string Success_condition;  // pairs "ItemType value,count,..."
    std::string Discolor_deploy;    // empty, or the colour ItemType values in change order
    float Difficulty_K = 0;
    int Par = 0;  // placements a three-star win may take; 0 (or a table without it): kDefaultPar
    static constexpr int kDefaultPar = 40;

    // (ItemType value, count) pairs. A piece that is not a decimal int reads as 1, and a last
    // piece without a partner is dropped, each with an error line. Empty cell: no pairs.
    std::vector<std::pair<int, int>> SuccessCondition() const;
    // Empty for an empty cell; a piece that is not a decimal int reads as 14 (ColorPurple) with
    // an error line.
    std::vector<int> DiscolorDeploy() const;
    bool operator==(const LevelDataDefine&) const = default;
};

// The loaded tables, in the file's table order. Nothing changes them after the load.
struct Table {
    std::vector<globalDefine> global;
    std::vector<GoldDataDefine> GoldData;
    std::vector<GuideDataDefine> GuideData;
    std::vector<languageDefine> language;
    std::vector<LevelDataDefine> LevelData;

    // The first row; throws std::out_of_range when the table has none (a file without it is
    // broken, and the game cannot run on it).
    const globalDefine& Getglobal() const;
    const GoldDataDefine& GetGoldData() const;
    // The build identifier this program expects in the file's header.
    static std::string_view GetBuildID() { return kConfigBuildID; }
    bool operator==(const Table&) const = default;
};

// Reads a table file into `tables` (rows are appended). On any answer but Passed nothing is read.
// Throws TableBoundError when a value or a struct runs past its bound.
HeaderCheck ReadConfigFile(std::span<const uint8_t> bytes, Table& tables,
                           std::string_view expectedBuildID = kConfigBuildID);

// The table file of `tables`: the header, then table by table in index order and row by row, each
// row with every column in index order under its tag.
std::vector<uint8_t> WriteConfigFile(const Table& tables, std::string_view buildID = kConfigBuildID);

// ---- cell grammar shared by the readers above (a list is split at every ","; an empty cell is
// one empty piece; no escapes)
std::vector<std::string> SplitCell(std::string_view cell);
// A decimal int32 with an optional sign; surrounding blanks are allowed, nothing else is.
std::optional<int> ParseDecimalInt(std::string_view piece);

}  // namespace qd
