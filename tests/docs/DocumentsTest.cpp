// The documents as a reader meets them: every example of the README that lists the sample board
// prints what the README shows, and every relative link and anchor leads somewhere.
#include "support/Process.h"
#include "support/Sjis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vireziriv {
namespace {

namespace fs = std::filesystem;

// The project's root as a path of this platform; every document the tests read, and the docs
// folder they scan, hang under it.
const fs::path kProject = test::NativePath(VIREZIRIV_PROJECT_DIR);

// Splits at each `end` and keeps the piece after the last one even when empty, because start may
// reach text.size(): "a\nb\n" gives "a", "b", "" and an empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text, std::string_view end = "\n") {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t stop = text.find(end, start);
        lines.push_back(text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
        if (stop == std::string::npos) break;
        start = stop + end.size();
    }
    return lines;
}

// Stream extraction skips runs of blanks, so leading, trailing or doubled spaces never give an
// empty word.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// An example: a command line of an indented block, and the lines the README shows after it.
struct Example {
    std::size_t line;
    std::vector<std::string> args;
    std::vector<std::string> shown;  // "..." stands for whatever follows
};

// An example is a line indented by four spaces, with an optional "$ " prompt, whose first word is
// "vireziriv", that has at least one argument and mentions "/D:examples/board"; "    $ vireziriv
// /N /D:examples/board" gives args {"/N", "/D:examples/board"}.
std::vector<Example> ExamplesOfTheSampleBoard(const std::vector<std::string>& readme) {
    std::vector<Example> examples;
    for (std::size_t i = 0; i < readme.size(); ++i) {
        std::string line = readme[i];
        if (!line.starts_with("    ")) continue;
        line = line.substr(4);
        if (line.starts_with("$ ")) line = line.substr(2);
        std::vector<std::string> words = Words(line);
        if (words.size() < 2 || words[0] != "vireziriv" || line.find("/D:examples/board") == std::string::npos) continue;
        Example example{i + 1, {words.begin() + 1, words.end()}, {}};
        // The shown lines stop at the first line not indented by four spaces, an empty line
        // included, so a listing must be one unbroken block.
        for (std::size_t j = i + 1; j < readme.size() && readme[j].starts_with("    "); ++j) {
            // A following command ends this example's lines; the outer loop still reaches that
            // command and makes it an example of its own.
            if (readme[j].substr(4).starts_with("$ ") || readme[j].substr(4).starts_with("vireziriv ")) break;
            example.shown.push_back(readme[j].substr(4));
        }
        examples.push_back(example);
    }
    return examples;
}

TEST(Documents, TheReadmesExamplesPrintWhatTheReadmeShows) {
    const std::vector<std::string> readme = Lines(test::ReadBytes((kProject / "README.md").string()));
    const std::vector<Example> examples = ExamplesOfTheSampleBoard(readme);
    ASSERT_FALSE(examples.empty()) << "the README shows no example of the sample board";
    // An empty home, so that no board setting of the machine's user supplies a directory.
    const test::TempDir home;
    for (Example example : examples) {
        SCOPED_TRACE("README.md:" + std::to_string(example.line));
        bool json = false;
        for (std::string& arg : example.args) {
            // Only the exact argument is replaced by the sample board's path, so the run does not
            // depend on the working directory.
            if (arg == "/D:examples/board") arg = "/D:" + test::NativePath(VIREZIRIV_SAMPLE_BOARD);
            // JSON is printed in UTF-8 and compared as the README shows it; every other listing is
            // code page 932, so each shown line is converted first.
            json = json || arg == "/J";
        }
        const auto r = test::RunProcess(test::NativePath(VIREZIRIV_BINARY), example.args,
                                        {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.PathOf("config")});
        EXPECT_EQ(r.status, 0) << r.err;
        // Printed lines end in "\r\n"; the empty piece after the last one is dropped so that the
        // count matches the shown lines.
        std::vector<std::string> printed = Lines(r.out, "\r\n");
        if (!printed.empty() && printed.back().empty()) printed.pop_back();
        std::size_t k = 0;
        for (; k < example.shown.size() && example.shown[k] != "..."; ++k) {
            const std::string expected = json ? example.shown[k] : test::Sjis(example.shown[k]);
            // An ASSERT ends the whole test, so an example that prints too few lines leaves the
            // later examples unchecked.
            ASSERT_LT(k, printed.size()) << "the README shows more lines than are printed";
            EXPECT_EQ(printed[k], expected) << "line " << k + 1 << " of the listing";
        }
        // Only an example shown in full, without "...", must print exactly that many lines; one
        // that shows nothing is checked for its status alone.
        if (k == example.shown.size() && !example.shown.empty()) {
            EXPECT_EQ(printed.size(), example.shown.size()) << "the README shows every line without \"...\"";
        }
    }
}

// GitHub's anchor of a heading: lower case, blanks as hyphens, ASCII punctuation but "-" and "_"
// left out; other characters (Japanese) kept.
std::string Anchor(std::string_view heading) {
    std::string anchor;
    for (const char c : heading) {
        // isalnum and tolower take the value of an unsigned char, so the byte is widened first.
        const auto b = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept unchanged, ASCII letters and digits lowered, other
        // ASCII dropped: "Exit status (2)" becomes "exit-status-2".
        if (b >= 0x80 || std::isalnum(b) || c == '-' || c == '_') {
            anchor += b < 0x80 ? static_cast<char>(std::tolower(b)) : c;
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

// The anchors of a Markdown file's headings, outside code blocks; a repeated one gets "-1", "-2".
std::set<std::string> AnchorsOf(const fs::path& file) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    bool fenced = false;
    for (const std::string& line : Lines(test::ReadBytes(file.string()))) {
        // The fence toggles before the heading test, so every line from an opening ``` to its
        // closing one is skipped.
        if (line.starts_with("```")) fenced = !fenced;
        if (fenced || !line.starts_with("#")) continue;
        const std::size_t text = line.find_first_not_of('#');
        // A heading needs a blank after its hashes; "#tag" and a line of hashes alone name
        // nothing.
        if (text == std::string::npos || line[text] != ' ') continue;
        const std::string anchor = Anchor(line.substr(text + 1));
        // The count is kept per anchor text: two "## Usage" headings give "usage" and "usage-1".
        const int n = seen[anchor]++;
        anchors.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
    }
    return anchors;
}

TEST(Documents, EveryRelativeLinkAndAnchorLeadsSomewhere) {
    std::vector<fs::path> documents = {kProject / "README.md", kProject / "CONTRIBUTING.md", kProject / "CHANGELOG.md"};
    for (const auto& entry : fs::directory_iterator(kProject / "docs")) {
        if (entry.path().extension() == ".md") documents.push_back(entry.path());
    }
    int links = 0;
    for (const fs::path& document : documents) {
        bool fenced = false;
        std::size_t number = 0;
        for (const std::string& line : Lines(test::ReadBytes(document.string()))) {
            ++number;
            if (line.starts_with("```")) fenced = !fenced;
            if (fenced || line.starts_with("    ")) continue;
            // Every "](" on the line starts a link; the next search resumes two bytes past it.
            for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
                // The target ends at the first ")", so a target holding parentheses is cut there.
                const std::size_t end = line.find(')', at);
                if (end == std::string::npos) continue;
                const std::string target = line.substr(at + 2, end - at - 2);
                // Only relative targets are checked; anything with a scheme, or a mailto:, is
                // passed over and not counted.
                if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
                ++links;
                const std::size_t hash = target.find('#');
                const std::string path = target.substr(0, hash);
                // A target of "#anchor" alone names a heading of the same document.
                const fs::path to = path.empty() ? document : document.parent_path() / path;
                const std::string where = document.filename().string() + ":" + std::to_string(number) + ": " + target;
                if (!fs::exists(to)) {
                    ADD_FAILURE() << where << " leads to nothing";
                    continue;
                }
                // Anchors are checked only in Markdown targets; the target file is read again for
                // each such link.
                if (hash != std::string::npos && to.extension() == ".md") {
                    EXPECT_TRUE(AnchorsOf(to).contains(target.substr(hash + 1))) << where << " names no heading";
                }
            }
        }
    }
    // At least one link must be found, so a parser that sees none cannot pass unnoticed.
    EXPECT_GT(links, 0);
}

TEST(Documents, ContributingListsEveryPageOfDocs) {
    const std::string contributing = test::ReadBytes((kProject / "CONTRIBUTING.md").string());
    for (const auto& entry : fs::directory_iterator(kProject / "docs")) {
        if (entry.path().extension() != ".md") continue;
        // CONTRIBUTING.md must hold the link as "(docs/name.md)", parentheses included.
        const std::string link = "(docs/" + entry.path().filename().string() + ")";
        EXPECT_NE(contributing.find(link), std::string::npos) << "CONTRIBUTING.md does not list " << link;
    }
}

// The Debian package's changelog keeps CHANGELOG.md's lines as they are, and lintian refuses one wider
// than 80 columns: the rule of the file is 78.
TEST(Documents, ChangelogLinesFitThePackagesChangelog) {
    const std::vector<std::string> lines = Lines(test::ReadBytes((kProject / "CHANGELOG.md").string()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t characters = 0;
        // Only UTF-8 continuation bytes (10xxxxxx) are left out, so "営", three bytes, counts once;
        // a wide character counts as one like any other.
        for (const char byte : lines[i]) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        EXPECT_LE(characters, 78u) << "CHANGELOG.md:" << i + 1 << ": " << lines[i];
    }
}

}  // namespace
}  // namespace vireziriv
