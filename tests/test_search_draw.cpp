/*
 * Tests SearchDraw, which takes the letters of a draw, builds every distinct combination within
 * the length boxes, looks each one up as a tab-framed key in a dictionary and prints the hits
 * either in blocks by length or as one alphabetical listing, while it drives a progress panel that
 * can stop it. The example tests use a fixture whose clock moves 10 ms per read and a TestPanel
 * that records every call, then check counts, printed lines and stops. The property tests run
 * SearchDraw beside ReferenceDraw on random dictionaries and require equal output, stop states and
 * gauge states. ReferenceDraw is a plain draw from bit patterns, a sorted string list and one text
 * search per combination, and ModelPanel applies gauge rules during those runs. The global
 * StopRequested flag and the tick source are shared by every test, so the tests set both before
 * drawing and clear the clock afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

#include <unistd.h>

#include "ElapsedTime.h"
#include "Global.h"
#include "SearchDraw.h"
#include "collate.h"
#include "test_searches_support.h"

namespace {

// The window's side of the draw, remembered; its event loop can press "Arrêter".
class TestPanel : public IDrawPanel {
public:
    // The two length boxes as typed. The draw parses them, and the summary line prints them back
    // as they are, so a box of "0" still shows as "de 0 à 25".
    std::string minText = "2";
    std::string maxText = "25";
    // Each text the draw writes back into the maximum box, in order. A minimum of 3 with a maximum
    // of 1 gives one write of "3", and untouched limits give none.
    std::vector<std::string> maxWrites;
    bool visible = false;
    // Counts only the calls that show the panel, so it stays 0 when a short text is refused before
    // the panel appears.
    int shows = 0;
    uint32_t gaugeColor = 0;
    // phase1Progress stays -1 until the first SetGaugeMin(0), which marks the switch from building
    // combinations to looking them up. From then on it holds the progress phase one reached.
    int64_t gaugeMin = 0, gaugeMax = 100, progress = 0, phase1Progress = -1;
    std::string gaugeText, tirage, nmots, time;
    int repaints = 0;
    int pumps = 0;
    int stopAtPump = 0;  // sets StopRequested at this pump (0: never)
    // Runs at the end of every ProcessMessages, after the stopAtPump check. This lets a test
    // inspect the panel or the area at each turn the draw gives the window, or set StopRequested
    // itself.
    std::function<void()> onPump;

    std::string MinLengthText() const override { return minText; }
    std::string MaxLengthText() const override { return maxText; }
    void SetMaxLengthText(const std::string& s) override {
        maxText = s;
        maxWrites.push_back(s);
    }
    void ShowPanel(bool v) override {
        visible = v;
        shows += v;
    }
    void SetGaugeColor(uint32_t c) override { gaugeColor = c; }
    void SetGaugeMin(int64_t v) override {
        if (v == 0) phase1Progress = progress;  // phase 2 starts
        gaugeMin = v;
    }
    void SetGaugeMax(int64_t v) override { gaugeMax = v; }
    void SetGaugeProgress(int64_t v) override { progress = v; }
    void SetGaugeText(const std::string& s) override { gaugeText = s; }
    void SetTirageLabel(const std::string& s) override { tirage = s; }
    void SetNMotsLabel(const std::string& s) override { nmots = s; }
    void SetTimeLabel(const std::string& s) override { time = s; }
    void RepaintResults() override { ++repaints; }
    void ProcessMessages() override {
        ++pumps;
        if (stopAtPump != 0 && pumps >= stopAtPump) StopRequested = true;
        if (onPump) onPump();
    }
    // Reads the global flag, so stopAtPump, onPump and a test's direct write all stop the draw the
    // same way.
    bool StopAsked() const override { return StopRequested; }
};

// Each helper turns on one of the first three of the five option flags and neither of the last
// two; tests that need the others set them by name.
DrawOptions Alpha() { return {true, false, false, false, false}; }
DrawOptions Longest() { return {false, true, false, false, false}; }
DrawOptions Shortest() { return {false, false, true, false, false}; }

// Fixture for the example tests: a fake clock, a cleared stop flag and one recording panel. The
// panel keeps its counters across every Draw within a test, so repaints == 2 counts over two
// draws.
class SearchDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every look at the clock is 10 ms later: each step serves the window.
        SetTickSource([this] { return tick_ += 10; });
        // The stop flag is global and outlives a test, so SetUp and TearDown both clear it.
        StopRequested = false;
    }
    void TearDown() override {
        // Replacing the tick source with an empty function drops the lambda that captures this
        // fixture.
        SetTickSource({});
        StopRequested = false;
    }

    SearchRun& Draw(const ITabStrings& dict, const std::string& utf8Text, const DrawOptions& o) {
        // A fresh SearchRun per call, so the area and list start empty. The previous run is
        // destroyed, so a reference returned by an earlier Draw is no longer usable after the next
        // one.
        run_ = std::make_unique<SearchRun>(utf8Text);
        // The list starts sorted, as the driver leaves it. Adding then keeps it ordered and drops
        // case-blind duplicates, which is why "Tac" does not appear beside "tac" in the golden
        // test.
        run_->list.SetSorted(true);
        // Draws from run_->options.text, the form SearchRun keeps of utf8Text, not from the
        // argument itself.
        SearchDraw(dict, run_->options.text, o, run_->list, run_->area, panel_);
        return *run_;
    }

    // The block keys, in printed order, each with its entries.
    std::vector<std::pair<std::string, std::vector<std::string>>> Blocks() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
        const auto& area = run_->area;
        for (int32_t i = 7; i < area.LineCount(); ++i) {
            const auto runs = area.Runs(i);
            // A block header is the line whose first run is underlined ("4 lettres :"). Its third
            // run, after a plain space, is the blue key such as "ACHT".
            if (!runs.empty() && runs[0].style == fsUnderline) {
                blocks.push_back({runs[2].text, {}});
            } else if (!area.Line(i).empty()) {
                blocks.back().second.push_back(area.Line(i));
            }
        }
        return blocks;
    }

    // Advanced by 10 at every clock read through the SetUp lambda, and never reset between Draw
    // calls within one test.
    uint32_t tick_ = 0;
    TestPanel panel_;
    // Owns the run of the last Draw; Blocks and the tests' lambdas read it.
    std::unique_ptr<SearchRun> run_;
};

// The distinct combinations as the step-by-step method of digit strings and a sorted
// string list gives them, in the chosen order.
std::vector<std::string> ListedCombos(const std::string& letters, int minLen, int maxLen, int order) {
    const auto n = static_cast<int32_t>(letters.size());
    ResultList combos(0);
    combos.SetSorted(true);
    // m runs from the smallest number with minLen binary ones to the one with n ones, 2^n - 1. For
    // "ACHT" with a minimum of 2 that is 3 ("11") to 15 ("1111").
    for (int32_t m = BinStrToInt(std::string(static_cast<std::size_t>(minLen), '1'));
         m <= BinStrToInt(std::string(static_cast<std::size_t>(n), '1')); ++m) {
        // IntToBinStr gives no leading zeros, so the ones are counted first and the string is
        // padded to n only afterwards.
        std::string bits = IntToBinStr(m);
        const int32_t ones = CountOnes(bits);
        // Numbers between the bounds can have fewer ones than minLen (4 is "100") or more than
        // maxLen, so the count of ones decides, not the numeric range.
        if (ones < minLen || ones > maxLen) continue;
        // After padding, the leftmost digit stands for letters[0]. For example, m = 5 gives "101",
        // padded to "0101", which picks C and T from "ACHT" as "CT".
        bits = PadLeftWith(bits, '0', n);
        std::string combo;
        for (int32_t i = 0; i < n; ++i)
            if (bits[static_cast<std::size_t>(i)] == '1') combo += letters[static_cast<std::size_t>(i)];
        // The sorted list keeps each combination once. "AABC" yields AA only once, though two
        // different patterns pick it, so the "aabc" test counts 10 patterns but only 7
        // combinations.
        combos.Add(combo);
    }
    // Sorting is turned off so CustomSort can reorder the list. Order 0 keeps the sorted order,
    // which is also what the draws keep for the alphabetical option.
    combos.SetSorted(false);
    if (order == 1) combos.CustomSort(CompareLongestFirst);
    if (order == 2) combos.CustomSort(CompareShortestFirst);
    return combos.Items();
}

// ---------------------------------------------------------------------------------

TEST_F(SearchDrawTest, FewerThanThreeLettersPrintsOnlyTheNotice) {
    DictFixture dict(DictFixture::Framed({DictLine("ah", "0", "I")}));
    panel_.minText = "";  // never read: the draw is refused first
    // A hyphen and an apostrophe are not letters, so "a-h" and "l'a" are refused like "ah".
    for (const char* text : {"ah", "a-h", "l'a"}) {
        Draw(*dict, text, Alpha());
        // The notice is a blank line, then the message after 72 spaces. There is no heading, and
        // the panel is never shown.
        EXPECT_EQ(run_->area.Text(), "\r\n\r\n" + std::string(72, ' ') + "Il faut au moins 3 lettres.\r\n") << text;
        EXPECT_EQ(panel_.shows, 0);
    }
}

TEST_F(SearchDrawTest, LengthBoxesAndLimits) {
    DictFixture dict(DictFixture::Framed({DictLine("ah", "0", "I"), DictLine("tach", "0", "N11")}));

    panel_.minText = "";
    // A local run instead of Draw, so the area can be checked empty after each refused call.
    SearchRun run("chat");
    // An empty minimum box is refused with invalid_argument before anything is written.
    EXPECT_THROW(SearchDraw(*dict, run.options.text, Alpha(), run.list, run.area, panel_), std::invalid_argument);
    EXPECT_EQ(run.area.Text(), "");
    panel_.minText = "2";
    panel_.maxText = "x3";
    EXPECT_THROW(SearchDraw(*dict, run.options.text, Alpha(), run.list, run.area, panel_), std::invalid_argument);
    // Eleven digits go beyond a 32-bit int, and the draw reports that as invalid_argument too.
    panel_.maxText = "99999999999";
    EXPECT_THROW(SearchDraw(*dict, run.options.text, Alpha(), run.list, run.area, panel_), std::invalid_argument);
    // More letters than the search box holds would overflow the bit patterns.
    panel_.maxText = "25";
    // The area stays empty for the 26 letters as well, so the length check comes before the
    // heading.
    EXPECT_THROW(SearchDraw(*dict, std::string(26, 'a'), Alpha(), run.list, run.area, panel_), std::invalid_argument);
    EXPECT_EQ(run.area.Text(), "");

    // A minimum below 2 counts as 2 but the summary shows the box.
    panel_.minText = "0";
    panel_.maxText = "25";
    // With "tach" and "ah" in the dictionary, "chat" (ACHT) finds two combinations, ACHT and AH,
    // with one word each.
    Draw(*dict, "chat", Longest());
    // 11 = C(4,2) + C(4,3) + C(4,4) = 6 + 4 + 1, counted from the raised minimum of 2.
    EXPECT_EQ(run_->Line(3), "11 combinaisons possibles.");
    EXPECT_EQ(run_->Line(5), "2 combinaisons exploitables - 2 mots de 0 à 25 lettres");
    // Raising the minimum to 2 writes nothing to the maximum box.
    EXPECT_TRUE(panel_.maxWrites.empty());

    // A maximum below the minimum is raised to it, in the box too.
    panel_.minText = "3";
    panel_.maxText = "1";
    Draw(*dict, "chat", Longest());
    EXPECT_EQ(panel_.maxWrites, std::vector<std::string>{"3"});
    // The maximum is raised only to the minimum, so 3 to 3 over four letters gives C(4,3) = 4
    // combinations.
    EXPECT_EQ(run_->Line(3), "4 combinaisons possibles.");
}

TEST_F(SearchDrawTest, CountsOfRepeatedLetters) {
    DictFixture dict(DictFixture::Framed({DictLine("baa", "0", "N11")}));
    panel_.maxText = "3";
    // AABC with 2 to 3 letters gives C(4,2) + C(4,3) = 10 patterns. Only AA, AB, AC, BC, AAB, AAC
    // and ABC are distinct, hence 7.
    Draw(*dict, "aabc", Alpha());
    EXPECT_EQ(run_->Line(3), "10 combinaisons possibles.");
    EXPECT_EQ(run_->Line(4), "7 combinaisons sans doublons.");
    EXPECT_EQ(panel_.tirage, "Recherche des mots parmi les 7 combinaisons sans doublons");
    // Phase two's gauge runs up to the distinct count and ends on it after the last lookup.
    EXPECT_EQ(panel_.gaugeMax, 7);
    EXPECT_EQ(panel_.progress, 7);
    EXPECT_EQ(panel_.gaugeText, "7");

    // Four different letters, 2 to 4: 11 of 11.
    panel_.maxText = "4";
    std::string phase1Label;
    // Keeps the label seen at the first turn, during phase one; phase two replaces it.
    panel_.onPump = [&] {
        if (phase1Label.empty()) phase1Label = panel_.tirage;
    };
    Draw(*dict, "chat", Alpha());
    // CountSubsetsOfTwoOrMore(4) = 16 - 1 - 4 = 11. That equals nComb here, since 2 to 4 covers
    // every size from two up.
    EXPECT_EQ(phase1Label,
              A("Elaboration de 11 combinaisons parmi les 11 combinaisons possibles, tri et élimination des doublons"));
    EXPECT_EQ(run_->Line(4), "11 combinaisons sans doublons.");

    // Twelve letters, 3 to 9: the gauge counts up to exactly NComb, by blocks.
    panel_.minText = "3";
    panel_.maxText = "9";
    std::vector<int64_t> seen;
    // Keeps the progress seen at each turn while the gauge minimum is 1, that is during phase one.
    panel_.onPump = [&] {
        if (panel_.gaugeMin == 1) seen.push_back(panel_.progress);
    };
    Draw(*dict, "incomparable", Alpha());
    // For 12 letters from 3 to 9, this is the sum of C(12,k) for k = 3..9.
    const int64_t nComb = CountCombinationsInRange(3, 9, 12);
    EXPECT_EQ(run_->Line(3), std::to_string(nComb) + " combinaisons possibles.");
    ASSERT_GT(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The last turn of phase one still sees less than nComb, so the gauge moves in steps and
    // reaches the full count only after that turn.
    EXPECT_LT(seen.back(), nComb);
    EXPECT_EQ(panel_.phase1Progress, nComb);
    int64_t expectedDistinct = 0;
    // The distinct count is rebuilt independently: every distinct combination of 2 to 12 letters,
    // kept only for sizes 3 to 9.
    for (const auto& c : ListedCombos(AnagramKey("incomparable"), 2, 12, 0))
        expectedDistinct += c.size() >= 3 && c.size() <= 9;
    EXPECT_EQ(run_->Line(4), std::to_string(expectedDistinct) + " combinaisons sans doublons.");
}

TEST_F(SearchDrawTest, NoCombinationAtAll) {
    DictFixture dict(DictFixture::Framed({DictLine("chat", "0", "N11")}));
    // A minimum of 9 is above the four letters, so no pattern is tried. Both count lines and a
    // singular summary still print.
    panel_.minText = "9";
    Draw(*dict, "chat", Alpha());
    EXPECT_EQ(run_->Line(3), "0 combinaisons possibles.");
    EXPECT_EQ(run_->Line(4), "0 combinaisons sans doublons.");
    EXPECT_EQ(run_->Line(5), "0 combinaison exploitable - 0 mot de 9 à 25 lettres");
    // Seven lines: the heading through the blank line after the summary, and no block.
    EXPECT_EQ(run_->area.LineCount(), 7);
    EXPECT_FALSE(panel_.visible);
}

TEST_F(SearchDrawTest, CombinationOrdersMatchTheSortedStringList) {
    const std::string letters = "AABCDDE";
    // Every combination is a word, so every one prints a block.
    std::vector<std::string> lines;
    // Every distinct combination of 2 to 7 letters, lowercased, becomes a common noun. Every
    // lookup therefore succeeds, and the block keys list all combinations.
    for (const std::string& c : ListedCombos(letters, 2, 7, 0)) {
        std::string w = c;
        std::transform(w.begin(), w.end(), w.begin(), [](char ch) { return static_cast<char>(ch - 'A' + 'a'); });
        lines.push_back(DictLine(w, "0", "N11"));
    }
    // A fixed seed keeps the shuffled file order the same on every run.
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    DictFixture dict(DictFixture::Framed(lines));

    for (const auto& [minL, maxL] : {std::pair{2, 7}, std::pair{3, 5}, std::pair{0, 2}}) {
        panel_.minText = std::to_string(minL);
        panel_.maxText = std::to_string(maxL);
        // The draw counts a minimum below 2 as 2, so the expected lists start from lo. The {0, 2}
        // case then gives only pairs.
        const int lo = std::max(minL, 2);
        const auto alpha = ListedCombos(letters, lo, maxL, 0);
        for (int order : {1, 2}) {
            Draw(*dict, "aabcdde", order == 1 ? Longest() : Shortest());
            std::vector<std::string> keys;
            for (const auto& b : Blocks()) keys.push_back(b.first);
            EXPECT_EQ(keys, ListedCombos(letters, lo, maxL, order)) << minL << "-" << maxL << " order " << order;
            EXPECT_EQ(run_->Line(4), std::to_string(alpha.size()) + " combinaisons sans doublons.");
        }
        // The case-blind order of the list is the byte order on such keys.
        EXPECT_TRUE(std::is_sorted(alpha.begin(), alpha.end()));
    }
}

TEST_F(SearchDrawTest, GoldenOutputInEachOrder) {
    DictFixture dict(DictFixture::Framed({
        DictLine("tac", "0", "N11"),
        DictLine("Tach", "0", "W"),  // a proper noun
        DictLine("ah", "0", "I"),
        DictLine("act", "0", "N11"),
        DictLine("Tac", "0", "N11"),  // equal to "tac" but for case: dropped
        DictLine("chat", "0", "N11"),
        DictLine("the", "0", "N11"),
    }));
    // A maximum of 4 on four letters gives 11 combinations, as the heading shows.
    panel_.maxText = "4";
    const std::string head =
        "[- K] \n"
        "[biu K]Tirages à partir de[bi R] 4 [biu K]lettres :[bi B]   ACHT\n"
        "\n"
        "[bi R]11[bi K] combinaisons possibles.\n"
        "[bi R]11[bi K] combinaisons sans doublons.\n";
    // ACHT uses every letter, so it prints "reste 0 lettre" in the singular and nothing after it.
    const std::string blocks4 =
        "[u K]4 lettres :[- K] [- B]ACHT[- K] reste [- R]0[- K] lettre\n"
        "[- K]chat\n"
        "\n";
    // ACT leaves H, one letter, so "reste" stays singular. "Tac" is merged into "tac", and the
    // proper noun "Tach" is left out.
    const std::string blocks3 =
        "[u K]3 lettres :[- K] [- B]ACT[- K] reste [- R]1[- K] lettre : [- B]H\n"
        "[- K]act\n"
        "[- K]tac\n"
        "\n";
    // AH leaves CT, and two letters give "restent" and "lettres".
    const std::string blocks2 =
        "[u K]2 lettres :[- K] [- B]AH[- K] restent [- R]2[- K] lettres : [- B]CT\n"
        "[- K]ah\n"
        "\n";
    // 3 valid combinations and 4 words: chat, act, tac and ah.
    const std::string summary =
        "[bi R]3[bi K] combinaisons exploitables - [bi R]4[bi K] mots de [bi R]2[bi K] à [bi R]4[bi K] lettres\n"
        "\n";

    EXPECT_EQ(Draw(*dict, "chat", Longest()).Dump(), head + summary + blocks4 + blocks3 + blocks2 + "\n");
    // Shortest first reverses the block order, while the heading and summary stay put.
    EXPECT_EQ(Draw(*dict, "chat", Shortest()).Dump(), head + summary + blocks2 + blocks3 + blocks4 + "\n");
    // A finished draw closes every BeginUpdate it opened.
    EXPECT_EQ(run_->area.UpdateDepth(), 0);
    EXPECT_EQ(panel_.nmots, A("3 combinaisons valides - 4 mots trouvés"));
    EXPECT_FALSE(panel_.visible);
    // One repaint per draw, after phase one, counted over the two draws above.
    EXPECT_EQ(panel_.repaints, 2);

    // The alphabetical listing: the number after an entry is the word's own length.
    EXPECT_EQ(Draw(*dict, "chat", Alpha()).Dump(),
              head + summary +
                  "[- K]act : [- R]3[- K] lettres : [- B]ACT[- K] reste [- R]1[- K] lettre : [- B]H\n"
                  "[- K]ah : [- R]2[- K] lettres : [- B]AH[- K] restent [- R]2[- K] lettres : [- B]CT\n"
                  "[- K]chat : [- R]4[- K] lettres : [- B]ACHT[- K] reste [- R]0[- K] lettre\n"
                  "[- K]tac : [- R]3[- K] lettres : [- B]ACT[- K] reste [- R]1[- K] lettre : [- B]H\n"
                  "\n");
    EXPECT_EQ(run_->list.Items(), (std::vector<std::string>{"act", "ah", "chat", "tac"}));

    // Proper nouns on request; with analysis every line is an entry of its own.
    DrawOptions o = Alpha();
    o.properNouns = true;
    o.withAnalysis = true;
    // With analysis, each entry puts the category between the word and its length, and the proper
    // noun "Tach" now answers ACHT.
    Draw(*dict, "chat", o);
    EXPECT_EQ(run_->list.Count(), 5);  // "Tac" and "tac" have the same analysis
    const std::string tach =
        "Tach : " + cp1252::ToUtf8(CategoryText("W", "Tach")) + " : 4 lettres : ACHT reste 0 lettre";
    EXPECT_NE(run_->area.Text().find(A(tach)), std::string::npos);
}

TEST_F(SearchDrawTest, SingularSummaryAndTheLastLine) {
    // The only word is on the file's last line, without a closing version line.
    DictFixture dict({VersionLine("LEX00000"), DictLine("the", "0", "N11"), DictLine("chat", "0", "N11")});
    Draw(*dict, "chat", Longest());
    // Counts of at most one take the singular "combinaison" and "mot".
    EXPECT_EQ(run_->Line(5), "1 combinaison exploitable - 1 mot de 2 à 25 lettres");
    EXPECT_EQ(run_->Line(8), "chat");
}

TEST_F(SearchDrawTest, LineBreakStylesAndTabbedFields) {
    // A lemma written like a key also answers the combination, as text search would.
    for (const char* brk : {"\r\n", "\n", "\r"}) {
        // "ha" carries AH in two fields, and "abc" carries ACT though its letters are ABC. Lookups
        // match any tab-framed field, so "abc" answers ACT and "ha" is listed once.
        DictFixture dict(DictFixture::Framed({"ha\tAH\tAH\t*I", "abc\tACT\tABC\t*N11", DictLine("chat", "0", "N11")}),
                         false, brk);
        Draw(*dict, "chat", Shortest());
        const auto blocks = Blocks();
        // Shortest first: AH, ACT, then ACHT.
        ASSERT_EQ(blocks.size(), 3u);
        EXPECT_EQ(blocks[0], (std::pair<std::string, std::vector<std::string>>{"AH", {"ha"}}));
        EXPECT_EQ(blocks[1], (std::pair<std::string, std::vector<std::string>>{"ACT", {"abc"}}));
    }
}

// The panel alone says when to stop: the window keeps its own flag behind it.
TEST_F(SearchDrawTest, ThePanelSaysWhenToStop) {
    struct OwnStop : TestPanel {
        bool stop = false;
        // Ignores the global flag entirely.
        bool StopAsked() const override { return stop; }
    };
    DictFixture dict(DictFixture::Framed({DictLine("chat", "0", "N11")}));
    OwnStop panel;
    // The global flag is set but the panel says go on, so the draw runs to its summary.
    StopRequested = true;
    SearchRun whole("chat");
    SearchDraw(*dict, whole.options.text, Longest(), whole.list, whole.area, panel);
    EXPECT_EQ(whole.Line(5), "1 combinaison exploitable - 1 mot de 2 à 25 lettres");

    StopRequested = false;
    // Now only the panel asks to stop. The draw stops in phase one, right after the count line,
    // leaving 5 lines and the panel shown.
    panel.stop = true;
    SearchRun stopped("chat");
    SearchDraw(*dict, stopped.options.text, Longest(), stopped.list, stopped.area, panel);
    EXPECT_EQ(stopped.area.LineCount(), 5);
    EXPECT_EQ(stopped.Line(4), "Tirage interrompu par l'utilisateur.");
    EXPECT_TRUE(panel.visible);
}

// Another program may cut the file short under the store's view: the draw reads zeros
// where the lost lines were and prints what the lines left give.
TEST_F(SearchDrawTest, ADictionaryCutShortBehindTheStorePrintsWhatIsLeft) {
    std::vector<std::string> lines = DictFixture::Framed({DictLine("chat", "0", "N11"), DictLine("tac", "0", "N11")});
    const std::vector<std::string> filler = QzqWords(3000);  // pages enough to lose whole ones
    // The filler words go between the dictionary words and the closing line.
    lines.insert(lines.end() - 1, filler.begin() + 1, filler.end() - 1);
    lines.insert(lines.end() - 1, DictLine("acht", "0", "N11"));  // lost
    DictFixture dict(lines);
    // The first 40 lines as a dictionary file of their own, to compare against.
    const std::vector<std::string> left(lines.begin(), lines.begin() + 40);
    DictFixture reference(left);
    ASSERT_EQ(::truncate(dict.Path().c_str(), dict->GetView().Start(40)), 0);
    for (const DrawOptions& o : {Alpha(), Longest(), Shortest()}) {
        const std::string want = Draw(*reference, "chat", o).Dump();
        // The expected output must hold a word, so two empty results cannot pass the comparison.
        EXPECT_NE(want.find("tac"), std::string::npos);
        EXPECT_EQ(Draw(*dict, "chat", o).Dump(), want);
    }
}

// The heading, then the line that says the draw was stopped, where the count of the
// distinct combinations would have come.
TEST_F(SearchDrawTest, StopInPhaseOneLeavesTheHeadingAndSaysSo) {
    DictFixture dict(DictFixture::Framed({DictLine("chat", "0", "N11")}));
    // Stop at the very first turn, which comes in phase one.
    panel_.stopAtPump = 1;
    Draw(*dict, "chat", Longest());
    EXPECT_EQ(run_->Dump(),
              "[- K] \n"
              "[biu K]Tirages à partir de[bi R] 4 [biu K]lettres :[bi B]   ACHT\n"
              "\n"
              "[bi R]11[bi K] combinaisons possibles.\n"
              "[bi K]Tirage interrompu par l'utilisateur.\n"
              "\n");
    EXPECT_EQ(run_->area.UpdateDepth(), 1);  // the stop button's handler ends it
    EXPECT_TRUE(panel_.visible);             // the driver hides it
}

TEST_F(SearchDrawTest, StopInPhaseTwoKeepsTheBlocksSoFar) {
    std::vector<std::string> lines;
    // chat (ACHT), tac and cat (ACT), ah (AH) and ta (AT), so longest first puts the ACHT block
    // first.
    for (const char* w : {"chat", "tac", "ah", "ta", "cat"}) lines.push_back(DictLine(w, "0", "N11"));
    DictFixture dict(DictFixture::Framed(lines));

    // Stop right after the first block.
    int blocksAtStop = -1;
    panel_.onPump = [&] {
        if (blocksAtStop < 0 && run_->area.LineCount() > 8) {
            StopRequested = true;
            blocksAtStop = run_->area.LineCount();
        }
    };
    Draw(*dict, "chat", Longest());
    ASSERT_GT(blocksAtStop, 0);
    // The stop message is the one line added after that turn.
    EXPECT_EQ(run_->area.LineCount(), blocksAtStop + 1);
    EXPECT_EQ(run_->Line(blocksAtStop), "Tirage interrompu par l'utilisateur.");
    EXPECT_EQ(run_->Line(8), "chat");
    EXPECT_EQ(run_->Line(5), "");  // no summary
    EXPECT_EQ(run_->area.UpdateDepth(), 1);

    // In the alphabetical order nothing of phase 2 is printed or kept.
    StopRequested = false;
    panel_.onPump = [&] {
        // Stops once the words label starts with "1 ", that is once the first combination with
        // words has been counted.
        if (run_->area.LineCount() > 0 && panel_.nmots.rfind("1 ", 0) == 0) StopRequested = true;
    };
    Draw(*dict, "chat", Alpha());
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(run_->area.LineCount(), 8);
    EXPECT_EQ(run_->Line(7), "Tirage interrompu par l'utilisateur.");
    // The words found before the stop are not kept in the list.
    EXPECT_EQ(run_->list.Count(), 0);
}

TEST_F(SearchDrawTest, SameWordsInEveryOrderAsTheTextSearchFindsThem) {
    // A random dictionary over few letters, with homographs, case twins, proper nouns and
    // a few lemmas that look like keys.
    std::mt19937 rng(12345);
    const std::string pool = "aabceeilnorstu";
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        // Words of 2 to 8 letters from the pool. One in ten is capitalised, one in eight is a
        // proper noun, and one in fifty gets a lemma spelling the key of all but its first letter.
        const int len = 2 + static_cast<int>(rng() % 7);
        for (int k = 0; k < len; ++k) w += pool[rng() % pool.size()];
        if (rng() % 10 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        const std::string code = rng() % 8 == 0 ? "W" : "N11";
        const std::string lemma = rng() % 50 == 0 ? AnagramKey(w.substr(1)) : "0";
        lines.push_back(DictLine(w, lemma, code));
    }
    DictFixture dict(DictFixture::Framed(lines));
    const std::string draw = "ornstaleeci";
    const std::string letters = AnagramKey(draw);
    panel_.minText = "3";
    panel_.maxText = "8";

    // What looking each combination up as "TAB key TAB" gives.
    std::map<std::string, std::vector<std::string>> expected;
    for (const std::string& k : ListedCombos(letters, 3, 8, 0)) {
        ResultList words;
        words.SetSorted(true);
        for (int32_t i = dict->FindText("\t" + k + "\t", 0); i >= 0;) {
            TMot mot;
            ParseDictLine(dict->Get(i), mot);
            if (mot.Code.empty() || mot.Code[0] != 'W') words.Add(mot.Word);
            // Stops instead of searching from past the last line.
            if (++i > dict->GetCount() - 1) break;
            i = dict->FindText("\t" + k + "\t", i);
        }
        if (words.Count() > 0) expected[k] = words.Items();
    }
    // The random dictionary must give more than 20 keys with words.
    ASSERT_GT(expected.size(), 20u);

    // Read in place, lines cut at either line break.
    DictFixture lf(DictFixture::Framed(lines), false, "\n");
    const std::vector<const ITabStrings*> sources = {&*dict, &*lf};
    for (const ITabStrings* source : sources) {
        for (const DrawOptions& o : {Longest(), Shortest()}) {
            Draw(*source, draw, o);
            const auto blocks = Blocks();
            std::map<std::string, std::vector<std::string>> got(blocks.begin(), blocks.end());
            // Equal sizes mean no key was printed twice.
            EXPECT_EQ(got.size(), blocks.size());
            // The length orders must find exactly the text search's words, with proper nouns off.
            EXPECT_EQ(got, expected);
        }
    }
    std::vector<std::string> all;
    // A word can come under several keys, and case twins can too. The sorted list below keeps each
    // of them once.
    for (const auto& [k, words] : expected) all.insert(all.end(), words.begin(), words.end());
    ResultList sorted;
    sorted.SetSorted(true);
    for (const auto& w : all) sorted.Add(w);
    Draw(*dict, draw, Alpha());
    EXPECT_EQ(run_->list.Items(), sorted.Items());

    // The list left unsorted by the driver keeps every entry, sorted.
    run_ = std::make_unique<SearchRun>(draw);
    SearchDraw(*dict, run_->options.text, Alpha(), run_->list, run_->area, panel_);
    // all counts a word once per key that found it, so equal counts mean no entry was merged.
    EXPECT_EQ(static_cast<std::size_t>(run_->list.Count()), all.size());
}

// ---------------------------------------------------------------------------------
// The whole output against the draw done step by step as described: digit strings, a
// sorted list of combinations, one text search per combination (no shortcut).

// The window side with a gauge that applies its setters' rules, so that two runs that
// set it differently often can be compared on what it ends up showing.
class ModelPanel : public IDrawPanel {
public:
    std::string minText = "2", maxText = "25";
    std::vector<std::string> maxWrites;
    bool visible = false;
    // Start values of a fresh panel; they only matter through State().
    uint32_t color = 0xFF0000;
    // Kept as int, since the setters cut the 64-bit values down to int.
    int gaugeMin = 0, gaugeMax = 100, progress = 0;
    std::string gaugeText = "%d%%", tirage, nmots, time;
    int repaints = 0;
    std::function<void()> onPump;

    std::string MinLengthText() const override { return minText; }
    std::string MaxLengthText() const override { return maxText; }
    void SetMaxLengthText(const std::string& s) override {
        maxText = s;
        maxWrites.push_back(s);
    }
    void ShowPanel(bool v) override { visible = v; }
    void SetGaugeColor(uint32_t c) override { color = c; }
    void SetGaugeMin(int64_t v64) override {
        const int v = static_cast<int>(v64);
        // A minimum not below the maximum is refused, but progress is still pulled up to it. From
        // 0..100@0, SetGaugeMin(1) gives 1..100@1, and a later SetGaugeProgress(0) is ignored.
        if (v == gaugeMin) return;
        if (v < gaugeMax) gaugeMin = v;
        if (progress < v) progress = v;
    }
    void SetGaugeMax(int64_t v64) override {
        const int v = static_cast<int>(v64);
        if (v == gaugeMax) return;
        // A maximum not above the minimum is refused, while progress is still pulled down to the
        // new value.
        if (v > gaugeMin) gaugeMax = v;
        if (progress > v) progress = v;
    }
    void SetGaugeProgress(int64_t v64) override {
        const int v = static_cast<int>(v64);
        // Out-of-range progress is ignored, not clamped.
        if (v >= gaugeMin && v <= gaugeMax) progress = v;
    }
    void SetGaugeText(const std::string& s) override { gaugeText = s; }
    void SetTirageLabel(const std::string& s) override { tirage = s; }
    void SetNMotsLabel(const std::string& s) override { nmots = s; }
    void SetTimeLabel(const std::string& s) override { time = s; }
    void RepaintResults() override { ++repaints; }
    void ProcessMessages() override {
        if (onPump) onPump();
    }
    bool StopAsked() const override { return StopRequested; }

    // Every panel field in one string, with the labels in UTF-8, so a mismatch prints readably.
    std::string State() const {
        std::string maxes;
        for (const auto& m : maxWrites) maxes += m + ",";
        return "visible=" + std::to_string(visible) + " color=" + std::to_string(color) +
               " gauge=" + std::to_string(gaugeMin) + ".." + std::to_string(gaugeMax) + "@" + std::to_string(progress) +
               " text=" + gaugeText + " tirage=" + cp1252::ToUtf8(tirage) + " nmots=" + cp1252::ToUtf8(nmots) +
               " time=" + time + " max=" + maxText + " writes=" + maxes + " repaints=" + std::to_string(repaints);
    }
};

// One turn of the window. The stop decision then comes from the global flag, not from
// panel.StopAsked.
void RefProcess(IDrawPanel& panel, bool& stopped) {
    panel.ProcessMessages();
    stopped = StopRequested;
}

// The tail shared by a block header and an alphabetical entry: blue key, " reste" or " restent",
// red count, then " lettre". For rest "CT" it writes " restent 2 lettre", and the caller adds "s :
// CT".
void RefBlockOrEntryTail(IResultArea& area, const std::string& key, const std::string& rest) {
    const auto restLen = static_cast<int32_t>(rest.size());
    area.SetColor(rcBlue);
    area.WriteRun(key);
    area.SetColor(rcBlack);
    area.WriteRun(" reste");
    if (restLen > 1) area.WriteRun("nt");
    area.WriteRun(" ");
    area.SetColor(rcRed);
    area.WriteRun(std::to_string(restLen));
    area.SetColor(rcBlack);
    area.WriteRun(" lettre");
}

// The draw done the plain way. It returns at the first turn where StopRequested is set, leaving
// the area mid-update, the panel shown and no stop message. The stop test writes that message
// itself.
void ReferenceDraw(const ITabStrings& dict, const std::string& text, const DrawOptions& o, ResultList& results,
                   IResultArea& area, IDrawPanel& panel) {
    bool stopped = false;
    ResultList combos(0);
    ResultList words(0);
    // Every later TickCount is measured from here for the time label.
    const uint32_t start = TickCount();
    // The three labels are cleared before the length check, so even a refused draw resets them.
    panel.SetTirageLabel("");
    panel.SetNMotsLabel("");
    panel.SetTimeLabel("");
    const std::string letters = AnagramKey(text);
    const auto n = static_cast<int32_t>(letters.size());
    // Fewer than 3 letters: only the notice, before the boxes are read, so their text does not
    // matter.
    if (n < 3) {
        area.AddLine("\r\n");
        area.AddLine(std::string(72, ' ') + A("Il faut au moins 3 lettres."));
        return;
    }
    // std::stoi throws invalid_argument on an empty or non-numeric box. The property test only
    // uses plain numbers.
    int32_t minLen = std::stoi(panel.MinLengthText());
    int32_t maxLen = std::stoi(panel.MaxLengthText());
    if (minLen < 2) minLen = 2;
    // The maximum is raised to the minimum and written to the box. The clamp to n below is not
    // written, so a box of 25 still reads 25 in the summary.
    if (maxLen < minLen) {
        maxLen = minLen;
        panel.SetMaxLengthText(std::to_string(maxLen));
    }
    // Clamping to n makes the last pattern exactly n ones.
    if (maxLen > n) maxLen = n;
    const int32_t nComb = CountCombinationsInRange(minLen, maxLen, n);

    area.AddLine(" ");
    area.SetStyle(fsBold | fsItalic | fsUnderline);
    area.SetColor(rcBlack);
    area.WriteRun(A("Tirages à partir de"));
    area.SetStyle(fsBold | fsItalic);
    area.SetColor(rcRed);
    area.WriteRun(" " + std::to_string(n) + " ");
    area.SetStyle(fsBold | fsItalic | fsUnderline);
    area.SetColor(rcBlack);
    area.WriteRun("lettres :");
    area.SetStyle(fsBold | fsItalic);
    area.SetColor(rcBlue);
    area.WriteRun("   " + letters);
    area.AddLine("\r\n");
    area.SetStyle(fsBold | fsItalic);
    area.SetColor(rcRed);
    area.WriteRun(std::to_string(nComb));
    area.SetColor(rcBlack);
    area.WriteRun(" combinaisons possibles.");
    area.AddLine("");

    combos.SetSorted(true);
    panel.ShowPanel(true);
    panel.SetGaugeColor(rcRed);
    // The minimum is set before the maximum and progress. Under ModelPanel's rules, a minimum of 1
    // also raises progress to 1, and the SetGaugeProgress(0) that follows is then ignored.
    panel.SetGaugeMin(1);
    panel.SetGaugeMax(nComb);
    panel.SetGaugeProgress(0);
    panel.SetGaugeText("0");
    // The label's second number counts every subset of two or more letters, whatever the boxes
    // say.
    panel.SetTirageLabel("Elaboration de " + std::to_string(nComb) + " combinaisons parmi les " +
                         std::to_string(CountSubsetsOfTwoOrMore(n)) +
                         A(" combinaisons possibles, tri et élimination des doublons"));
    // Held open from here. A stop in phase one returns with it still open, which is the depth of 1
    // the stop tests expect.
    area.BeginUpdate();
    int32_t added = 0;
    // A minimum beyond 31 letters would wrap the 32-bit pattern; beyond n there is none.
    if (minLen <= n) {
        const int32_t high = BinStrToInt(std::string(static_cast<std::size_t>(n), '1'));
        for (int32_t m = BinStrToInt(std::string(static_cast<std::size_t>(minLen), '1')); m <= high; ++m) {
            // A turn at every pattern, before it is examined, so a stop can come before the first
            // combination.
            RefProcess(panel, stopped);
            if (stopped) return;
            std::string bits = IntToBinStr(m);
            const int32_t ones = CountOnes(bits);
            if (minLen <= ones && ones <= maxLen) {
                bits = PadLeftWith(bits, '0', n);
                std::string combination;
                for (int32_t i = 0; i < n; ++i)
                    if (bits[static_cast<std::size_t>(i)] == '1') combination += letters[static_cast<std::size_t>(i)];
                combos.Add(combination);
                ++added;
            }
            // Progress counts in-range patterns, repeats included, so it ends at nComb while
            // combos may hold fewer.
            panel.SetGaugeProgress(added);
            panel.SetGaugeText(std::to_string(added));
            panel.SetTimeLabel(ElapsedTimeText(TickCount() - start));
        }
    }

    // Closed only when phase one runs to its end.
    area.EndUpdate();
    area.SetStyle(fsBold | fsItalic);
    area.SetColor(rcRed);
    area.WriteRun(std::to_string(combos.Count()));
    area.SetColor(rcBlack);
    area.WriteRun(" combinaisons sans doublons.");
    area.SetStyle(fsNone);
    area.AddLine("\r\n\r\n");
    panel.RepaintResults();
    combos.SetSorted(false);
    // Alphabetical keeps the list's sorted order of combinations.
    if (o.longestFirst) {
        combos.CustomSort(CompareLongestFirst);
    } else if (o.shortestFirst) {
        combos.CustomSort(CompareShortestFirst);
    }

    // Sorted, so case twins found under one key merge into one word.
    words.SetSorted(true);
    area.BeginUpdate();
    // Phase two's gauge counts lookups, from 0 up to the distinct count.
    panel.SetGaugeMin(0);
    panel.SetGaugeMax(combos.Count());
    panel.SetGaugeProgress(0);
    panel.SetGaugeText("0");
    panel.SetTirageLabel("Recherche des mots parmi les " + std::to_string(combos.Count()) +
                         " combinaisons sans doublons");
    panel.SetNMotsLabel(A("0 combinaisons valides - 0 mots trouvés"));
    int32_t valid = 0, found = 0;
    for (int32_t p = 0; p <= combos.Count() - 1; ++p) {
        const std::string k = combos[p];
        RefProcess(panel, stopped);
        if (stopped) return;
        words.Clear();
        // A first search for the tab and key without the closing tab. Every line holding "\tk\t"
        // also holds "\tk", so starting the exact search at this index loses no match, and no hit
        // skips the combination. An empty dictionary is not searched at all.
        int32_t i = dict.GetCount() > 0 ? dict.FindText("\t" + k, 0) : -1;
        if (i != -1) {
            for (;;) {
                RefProcess(panel, stopped);
                if (stopped) return;
                // The exact tab-framed search from i onward. The same line is not found twice,
                // because i moves past each hit.
                i = dict.FindText("\t" + k + "\t", i);
                if (i == -1) break;
                TMot mot;
                ParseDictLine(dict.Get(i), mot);
                // Codes starting with W are dropped unless proper nouns are asked for.
                if (!(mot.Code.rfind("W", 0) == 0 && !o.properNouns))
                    words.Add(o.withAnalysis ? mot.Word + " : " + CategoryText(mot.Code, mot.Lemma) : mot.Word);
                ++i;
                // Stops after the last line instead of searching from past the end.
                if (i > dict.GetCount() - 1) break;
            }
        }
        if (words.Count() > 0) {
            ++valid;
            found += words.Count();
            panel.SetNMotsLabel(std::to_string(valid) + " combinaisons valides - " + std::to_string(found) +
                                A(" mots trouvés"));
            if (o.alphabetical) {
                // Alphabetical defers printing: the words go into the caller's list, merged or not
                // depending on whether it was left sorted.
                for (int32_t w = 0; w < words.Count(); ++w) results.Add(words[w]);
            } else {
                // The letters left once the key's letters are taken out of the draw.
                const std::string rest = RemoveLetters(letters, k);
                const auto restLen = static_cast<int32_t>(rest.size());
                area.SetStyle(fsUnderline);
                area.SetColor(rcBlack);
                // The key's length, as in "3 lettres :" for ACT.
                area.WriteRun(std::to_string(k.size()) + " lettres :");
                area.SetStyle(fsNone);
                area.WriteRun(" ");
                RefBlockOrEntryTail(area, k, rest);
                // The plural s and the rest only when letters remain, so ACHT stops at "reste 0
                // lettre".
                if (restLen > 0) {
                    if (restLen > 1) area.WriteRun("s");
                    area.WriteRun(" : ");
                    area.SetColor(rcBlue);
                    area.WriteRun(rest);
                    area.SetColor(rcBlack);
                }
                for (int32_t w = 0; w < words.Count(); ++w) area.AddLine(words[w]);
                area.AddLine("\r\n");
            }
        }
        panel.SetTimeLabel(ElapsedTimeText(TickCount() - start));
        // Counts the combination as looked up, words or not.
        panel.SetGaugeProgress(p + 1);
        panel.SetGaugeText(std::to_string(p + 1));
    }

    area.SetStyle(fsNone);
    if (o.alphabetical) {
        // Puts the entries in order whether or not the list dropped repeats while adding.
        results.Sort();
        for (int32_t e = 0; e < results.Count(); ++e) {
            const std::string& entry = results[e];
            std::string w = entry;
            // The text before the space that precedes the first colon is the word: "Tach : X" has
            // its colon at 5, so the first 4 characters give "Tach".
            if (o.withAnalysis) w = entry.substr(0, entry.find(':') - 1);
            // The key comes from the word itself, not from the combination that found it. An entry
            // found through a key-like lemma therefore shows its own letters.
            const std::string key = AnagramKey(w);
            const std::string rest = RemoveLetters(letters, key);
            const auto restLen = static_cast<int32_t>(rest.size());
            area.SetColor(rcBlack);
            area.WriteRun(entry + " : ");
            area.SetColor(rcRed);
            area.WriteRun(std::to_string(w.size()));
            area.SetColor(rcBlack);
            area.WriteRun(" lettres : ");
            RefBlockOrEntryTail(area, key, rest);
            if (restLen > 1) area.WriteRun("s");
            if (restLen > 0) area.WriteRun(" : ");
            // Unlike a block header, the blue rest run is written even when no letter remains.
            area.SetColor(rcBlue);
            area.WriteRun(rest);
            area.SetColor(rcBlack);
            area.AddLine("");
        }
    }

    area.EndUpdate();
    area.ReplaceLine(5, "");
    area.SetStyle(fsBold | fsItalic);
    area.SetColor(rcRed);
    area.WriteRun(std::to_string(valid));
    area.SetColor(rcBlack);
    // 0 and 1 both take the singular, as in "0 combinaison exploitable".
    area.WriteRun(valid <= 1 ? " combinaison exploitable - " : " combinaisons exploitables - ");
    area.SetColor(rcRed);
    area.WriteRun(std::to_string(found));
    area.SetColor(rcBlack);
    area.WriteRun(found <= 1 ? " mot de " : " mots de ");
    area.SetColor(rcRed);
    area.WriteRun(panel.MinLengthText());
    area.SetColor(rcBlack);
    area.WriteRun(A(" à "));
    area.SetColor(rcRed);
    area.WriteRun(panel.MaxLengthText());
    area.SetColor(rcBlack);
    area.WriteRun(" lettres");
    // The panel is hidden only at the end of a full run.
    panel.ShowPanel(false);
}

// A random small dictionary over few letters: accents (folded in keys, or dropped from
// them when on a capital), apostrophes, hyphens, capitals and case twins, proper nouns,
// homographs, empty codes and lemmas spelled like keys.
std::vector<std::string> RandomDictLines(std::mt19937& rng) {
    // The doubled a and e make those letters likelier. z is not in the draws' pool, so words
    // holding it never match.
    const std::vector<std::string> pool = {"a", "a", "e", "e", "r", "s", "t", "i", "n", "l",
                                           "o", "u", "é", "è", "à", "ô", "ç", "'", "-", "z"};
    const std::vector<std::string> codes = {"N11", "N12", "V1", "J21", "W", "W1", "I", ""};
    std::vector<std::string> lines;
    // Between 20 and 169 words, each possibly followed by extra lines.
    const int count = 20 + static_cast<int>(rng() % 150);
    for (int i = 0; i < count; ++i) {
        std::string w;
        const int len = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < len; ++k) w += pool[rng() % pool.size()];
        // Pieces can be several bytes, since accented letters are written as UTF-8 literals.
        std::string word = A(w);
        switch (rng() % 12) {
            // One word in twelve gets its first byte through toupper, and one in twelve gets a
            // leading É.
            case 0: word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))); break;
            case 1: word = A("É") + word; break;
            default: break;
        }
        const std::string code = codes[rng() % codes.size()];
        std::string lemma = "0";
        // A lemma spelling a key lets the line answer that combination as well, as the text search
        // would.
        if (rng() % 10 == 0) lemma = AnagramKey(word.substr(word.size() / 2));
        if (rng() % 15 == 0) lemma = AnagramKey(word);  // the line spells its key twice
        lines.push_back(DictLine(word, lemma, code));
        if (rng() % 25 == 0) lines.push_back(word + "\t" + AnagramKey(word));                   // cut short
        if (rng() % 25 == 0) lines.push_back(word + "\t\t" + AnagramKey(word) + "\t");          // empty fields
        if (rng() % 8 == 0) lines.push_back(DictLine(word, "0", codes[rng() % codes.size()]));  // homograph
        if (rng() % 10 == 0) {  // a twin differing by case only
            std::string twin = word;
            for (char& c : twin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            lines.push_back(DictLine(twin, "0", "N11"));
        }
    }
    // Shuffled so the twins, homographs and malformed lines do not sit next to their words.
    std::shuffle(lines.begin(), lines.end(), rng);
    return lines;
}

std::string RandomDraw(std::mt19937& rng) {
    const std::vector<std::string> pool = {"a", "a", "e", "e", "r", "s", "t", "i", "n", "l",
                                           "o", "u", "é", "è", "à", "ô", "ç", "'", "-", "É"};
    std::string d;
    // 0 to 11 pieces. Short draws, or draws of marks only, take the fewer-than-three refusal.
    const int len = static_cast<int>(rng() % 12);
    for (int k = 0; k < len; ++k) d += pool[rng() % pool.size()];
    return A(d);
}

// Everything compared between the two draws: the dump, the list and its sorted flag, update depth
// and blocks, the area's current style and colour, the panel state and the stop flag.
struct Outcome {
    std::string dump;
    std::vector<std::string> list;
    bool listSorted = false;
    int depth = 0;
    int blocks = 0;
    unsigned style = 0;
    uint32_t color = 0;
    std::string panel;
    bool stopped = false;
    bool operator==(const Outcome&) const = default;
};

// Lets gtest print a readable outcome when two snapshots differ.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << o.dump << "\nlist:";
    for (const auto& e : o.list) os << " [" << cp1252::ToUtf8(e) << "]";
    return os << "\nsorted=" << o.listSorted << " depth=" << o.depth << " blocks=" << o.blocks << " style=" << o.style
              << " color=" << o.color << " stopped=" << o.stopped << "\n"
              << o.panel;
}

// Fills the Outcome fields in declaration order.
Outcome Snapshot(const SearchRun& run, const ModelPanel& panel) {
    return {run.Dump(),       run.list.Items(), run.list.Sorted(), run.area.UpdateDepth(), run.area.UpdateBlocks(),
            run.area.Style(), run.area.Color(), panel.State(),     StopRequested};
}

TEST(SearchDrawProperty, WholeOutputMatchesTheStepByStepDraw) {
    uint32_t tick = 1000;
    SetTickSource([&] { return tick; });  // a still clock: the time label reads the same
    StopRequested = false;
    std::mt19937 rng(20261208);
    // The minimum texts include values below 2 and above any draw's letters (31 and 40). The
    // maximum texts include values below the minimum, which get written back.
    const std::vector<std::string> minTexts = {"0", "1", "2", "2", "3", "4", "5", "9", "31", "40"};
    const std::vector<std::string> maxTexts = {"0", "1", "2", "3", "4", "6", "8", "25", "25", "40"};
    ModelPanel refPanel, drawPanel;  // the gauge carries over from one draw to the next
    int compared = 0, withWords = 0;
    // 40 random dictionaries with 20 draws each, 800 comparisons in all.
    for (int d = 0; d < 40; ++d) {
        const char* breaks[] = {"\r\n", "\n", "\r"};
        DictFixture dict(DictFixture::Framed(RandomDictLines(rng)), false, breaks[rng() % 3]);
        for (int t = 0; t < 20; ++t) {
            const std::string draw = RandomDraw(rng);
            DrawOptions o;
            const int order = static_cast<int>(rng() % 3);
            o.alphabetical = order == 0;
            o.longestFirst = order == 1;
            o.shortestFirst = order == 2;
            o.withAnalysis = rng() % 2 == 0;
            o.properNouns = rng() % 2 == 0;
            refPanel.minText = drawPanel.minText = minTexts[rng() % minTexts.size()];
            refPanel.maxText = drawPanel.maxText = maxTexts[rng() % maxTexts.size()];
            // Cleared per draw, so each draw's write-backs are compared on their own.
            refPanel.maxWrites.clear();
            drawPanel.maxWrites.clear();
            const bool sortedList = rng() % 2 == 0;  // as the driver's history left it

            SearchRun ref(""), got("");
            ref.list.SetSorted(sortedList);
            got.list.SetSorted(sortedList);
            ReferenceDraw(*dict, draw, o, ref.list, ref.area, refPanel);
            SearchDraw(*dict, draw, o, got.list, got.area, drawPanel);
            const Outcome want = Snapshot(ref, refPanel);
            // ASSERT ends the test at the first mismatch, with the draw and options in the
            // message.
            ASSERT_EQ(Snapshot(got, drawPanel), want)
                << "draw [" << cp1252::ToUtf8(draw) << "] order " << order << " analysis " << o.withAnalysis
                << " proper " << o.properNouns << " limits " << refPanel.minText << "/" << refPanel.maxText;
            ++compared;
            // More than 8 lines means at least one block or entry was printed.
            withWords += ref.area.LineCount() > 8;
        }
    }
    // More than a quarter of the draws must find words.
    EXPECT_GT(withWords, compared / 4);
    SetTickSource({});
}

TEST(SearchDrawProperty, AStopLeavesWhatTheStepByStepDrawShowsAtSomeStop) {
    // Every look at the clock is later: the optimised draw serves the window at each step.
    uint32_t tick = 0;
    SetTickSource([&] { return tick += 10; });
    std::mt19937 rng(77);
    int checked = 0;
    for (int d = 0; d < 6; ++d) {
        DictFixture dict(DictFixture::Framed(RandomDictLines(rng)));
        for (int t = 0; t < 8; ++t) {
            std::string draw = RandomDraw(rng);
            // Padding keeps each draw past the fewer-than-three refusal, which gives no turns.
            if (AnagramKey(draw).size() < 4) draw += A("arte");
            DrawOptions o;
            const int order = static_cast<int>(rng() % 3);
            o.alphabetical = order == 0;
            o.longestFirst = order == 1;
            o.shortestFirst = order == 2;
            o.properNouns = rng() % 2 == 0;

            // Every state the step-by-step draw can be stopped in (the labels, gauge and
            // time go on between the window's turns, so only the result area counts).
            std::set<std::string> states;
            {
                SearchRun ref("");
                ModelPanel panel;
                // A draw stopped there says so after it.
                panel.onPump = [&] {
                    SearchRun stopped("");
                    stopped.area = ref.area;
                    WriteDrawStopped(stopped.area);
                    states.insert(stopped.Dump() + "/" + std::to_string(ref.area.UpdateDepth()));
                };
                StopRequested = false;
                ReferenceDraw(*dict, draw, o, ref.list, ref.area, panel);
            }
            // The optimised draw's turns, then a stop at one of them.
            int pumps = 0;
            {
                SearchRun run("");
                ModelPanel panel;
                // A first full run only counts SearchDraw's turns.
                panel.onPump = [&] { ++pumps; };
                StopRequested = false;
                SearchDraw(*dict, draw, o, run.list, run.area, panel);
            }
            ASSERT_GT(pumps, 0);
            // The first turn, a random one (rng() % pumps + 1 lies in 1..pumps) and the last.
            for (int at : {1, 1 + static_cast<int>(rng() % static_cast<uint32_t>(pumps)), pumps}) {
                SearchRun run("");
                ModelPanel panel;
                int seen = 0;
                panel.onPump = [&] {
                    if (++seen == at) StopRequested = true;
                };
                StopRequested = false;
                SearchDraw(*dict, draw, o, run.list, run.area, panel);
                EXPECT_TRUE(StopRequested);
                EXPECT_TRUE(panel.visible);
                // A stopped draw keeps nothing in the list.
                EXPECT_EQ(run.list.Count(), 0);
                // The stopped output must be what the reference shows at one of its turns.
                EXPECT_EQ(states.count(run.Dump() + "/" + std::to_string(run.area.UpdateDepth())), 1u)
                    << "stop at turn " << at << " of " << pumps << "\n"
                    << run.Dump();
                ++checked;
            }
        }
    }
    // At most 6 × 8 × 3 = 144 checks, so nearly all draws must take part.
    EXPECT_GT(checked, 100);
    StopRequested = false;
    SetTickSource({});
}

// The alphabetical listing at the end of a long draw takes no stop, but the window
// still answers meanwhile (painting, timers, a screen reader), and the listing is the
// one the step-by-step draw prints.
TEST(SearchDrawProperty, TheAlphabeticalListingKeepsTheWindowAnswering) {
    // Records the result area's line count at each answer; run points at the run being drawn so it
    // can read that area.
    struct AnsweringPanel : ModelPanel {
        std::vector<int32_t> linesAtAnswers;
        const SearchRun* run = nullptr;
        void AnswerWithoutInput() override { linesAtAnswers.push_back(run->area.LineCount()); }
    };
    uint32_t tick = 0;
    SetTickSource([&] { return tick += 10; });
    std::mt19937 rng(515);
    int listings = 0;
    for (int d = 0; d < 4; ++d) {
        DictFixture dict(DictFixture::Framed(RandomDictLines(rng)));
        for (int t = 0; t < 10; ++t) {
            std::string draw = RandomDraw(rng);
            // Draws short of six letters get "anterites" appended.
            if (AnagramKey(draw).size() < 6) draw += A("anterites");
            SearchRun ref(""), run("");
            ModelPanel refPanel;
            StopRequested = false;
            // Default options for both draws, which fill the list with every entry.
            ReferenceDraw(*dict, draw, DrawOptions{}, ref.list, ref.area, refPanel);
            AnsweringPanel panel;
            panel.run = &run;
            SearchDraw(*dict, draw, DrawOptions{}, run.list, run.area, panel);
            // The listing must be the reference's, line for line.
            ASSERT_EQ(run.Dump(), ref.Dump()) << cp1252::ToUtf8(draw);
            // Fewer than two entries cannot show the area growing between answers.
            if (run.list.Count() < 2) continue;
            ++listings;
            // Once per entry written, the clock moving on at every look.
            ASSERT_EQ(static_cast<int32_t>(panel.linesAtAnswers.size()), run.list.Count());
            // The area grows between the first and last answer, so answers come while the listing
            // is written, not only at its end.
            EXPECT_LT(panel.linesAtAnswers.front(), panel.linesAtAnswers.back());
        }
    }
    EXPECT_GT(listings, 10);
    SetTickSource({});
}

TEST(SearchDrawProperty, TheGaugeShowsWhatTheStepByStepDrawShowsAtTheSameResult) {
    // Every look at the clock is later, so both draws serve the window as often as they
    // can; the optimised draw skips the combinations without lines, and its gauge must
    // still show at each of its turns a count the step-by-step draw shows with the same
    // labels and the same result so far.
    uint32_t tick = 0;
    SetTickSource([&] { return tick += 10; });
    std::mt19937 rng(4242);
    int turns = 0;
    for (int d = 0; d < 6; ++d) {
        DictFixture dict(DictFixture::Framed(RandomDictLines(rng)));
        for (int t = 0; t < 10; ++t) {
            std::string draw = RandomDraw(rng);
            if (AnagramKey(draw).size() < 5) draw += A("aretes");
            DrawOptions o;
            const int order = static_cast<int>(rng() % 3);
            o.alphabetical = order == 0;
            o.longestFirst = order == 1;
            o.shortestFirst = order == 2;
            // A minimum of 2, 3 or 4.
            const std::string minText = std::to_string(2 + rng() % 3);
            // The gauge, both labels and the dump. The time is left out, since the clock moves at
            // every read.
            auto shown = [](const SearchRun& run, const ModelPanel& p) {
                return std::to_string(p.gaugeMin) + ".." + std::to_string(p.gaugeMax) + "@" +
                       std::to_string(p.progress) + " " + p.nmots + " " + p.tirage + "\n" + run.Dump();
            };
            std::set<std::string> states;
            {
                SearchRun ref("");
                ModelPanel panel;
                panel.minText = minText;
                // Collects every state the reference shows at one of its turns.
                panel.onPump = [&] { states.insert(shown(ref, panel)); };
                StopRequested = false;
                ReferenceDraw(*dict, draw, o, ref.list, ref.area, panel);
            }
            SearchRun run("");
            ModelPanel panel;
            panel.minText = minText;
            panel.onPump = [&] {
                ++turns;
                // Each SearchDraw turn must show exactly one of those states.
                EXPECT_EQ(states.count(shown(run, panel)), 1u)
                    << "draw " << cp1252::ToUtf8(draw) << " order " << order << "\n"
                    << shown(run, panel);
            };
            StopRequested = false;
            SearchDraw(*dict, draw, o, run.list, run.area, panel);
        }
    }
    // Across 60 draws, more than 500 turns must be checked.
    EXPECT_GT(turns, 500);
    SetTickSource({});
}

}  // namespace
