// qlconvert's conversions: mechanisms worked out by hand, their auxiliary
// planes against the textbook ones, the data lines as the engine reads them,
// the reading of catalogue tables and its error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/kernels.h"
#include "engine/io/data_file.h"
#include "engine_bridge.h"
#include "temp_path.h"
#include "tools/catalogue.h"
#include "tools/convert.h"
#include "tools/ndk.h"

namespace qt = quillon::tools;
namespace qe = quillon::engine;

namespace {

using quillon::test::engine_data;

// Distance between two azimuths on the circle, at most 180: for 350 and 10, fmod(340, 360) is 340
// and the result is min(340, 20) = 20. Taking fabs first makes the order of a and b irrelevant.
double angle_diff(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Declared ahead because mechanism_angle uses it before its definition below.
qt::Vec3 textbook_slip(const qt::Mechanism& m);

// Largest difference in degrees between two strike/dip/rake triples that may
// describe the same plane and slip. A vertical plane is the same when written
// from its other side: strike + 180 and rake negated.
double sdr_difference(const qt::Mechanism& a, const qt::Mechanism& b) {
    const double direct =
        std::max({angle_diff(a.strike, b.strike), std::fabs(a.dip - b.dip), angle_diff(a.rake, b.rake)});
    // The flipped form is tried only when both dips are within 0.1 of 90; for example, 10/90/30
    // against 190/90/-30 differs by 180 directly but by 0 flipped.
    if (std::fabs(a.dip - 90) > 0.1 || std::fabs(b.dip - 90) > 0.1) return direct;
    const double flipped = std::max(
        {angle_diff(a.strike + 180, b.strike), std::fabs(a.dip - b.dip), angle_diff(-a.rake, b.rake)});
    return std::min(direct, flipped);
}

// Largest angle in degrees between the planes' normals and between the slips
// of two mechanisms (textbook vectors), allowing a vertical plane's other side.
double mechanism_angle(const qt::Mechanism& a, const qt::Mechanism& b) {
    // Upward unit normal in East-North-Up, with its horizontal part pointing to strike + 90:
    // strike 0 dip 60 gives (0.866, 0, 0.5), east and up.
    auto normal = [](const qt::Mechanism& m) -> qt::Vec3 {
        const double p = m.strike * qt::kDeg, d = m.dip * qt::kDeg;
        return {std::sin(d) * std::cos(p), -std::sin(d) * std::sin(p), std::cos(d)};
    };
    auto angle = [](const qt::Vec3& u, const qt::Vec3& v) {
        // The clamp keeps acos defined when rounding pushes a dot product of unit vectors just
        // past 1 or -1.
        return std::acos(std::clamp(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], -1.0, 1.0)) / qt::kDeg;
    };
    const qt::Vec3 na = normal(a), nb = normal(b), sa = textbook_slip(a), sb = textbook_slip(b);
    const double same = std::max(angle(na, nb), angle(sa, sb));
    // Negating both normal and slip describes the same plane and motion seen from the other wall,
    // so the smaller of the two maxima is taken.
    const double other_side = std::max(angle({-na[0], -na[1], -na[2]}, nb), angle({-sa[0], -sa[1], -sa[2]}, sb));
    return std::min(same, other_side);
}

std::string sdr_text(const qt::Mechanism& m) {
    return std::to_string(m.strike) + "/" + std::to_string(m.dip) + "/" + std::to_string(m.rake);
}

// Every table is read under the fixed name in.csv, which is how the expected error messages begin.
qt::Catalogue read(const std::string& text, qt::ReadOptions options = {}) {
    return qt::read_catalogue("in.csv", text, options);
}

// Hanging-wall slip rebuilt by a textbook formula in the North-East-Down frame,
// turned into East-North-Up: an independent check of the slip vector.
qt::Vec3 textbook_slip(const qt::Mechanism& m) {
    // Worked example: strike 0, dip 60, rake -90 gives north 0, east 0.5, down 0.866, so (0.5, 0,
    // -0.866) in East-North-Up: the hanging wall moves down towards the east, a normal fault.
    const double p = m.strike * qt::kDeg, d = m.dip * qt::kDeg, l = m.rake * qt::kDeg;
    const double north = std::cos(l) * std::cos(p) + std::sin(l) * std::cos(d) * std::sin(p);
    const double east = std::cos(l) * std::sin(p) - std::sin(l) * std::cos(d) * std::cos(p);
    const double down = -std::sin(l) * std::sin(d);
    return {east, north, -down};
}

}  // namespace

// Each .fdt line reads dip direction, dip, striation trend, plunge and sense letter; in the first
// case strike 0 dip 60 gives dip direction 90, and slip of rake -90 points east and down at 60,
// hence 90.00 60.00 90.00 60.00 N.
TEST(Convert, HandWorkedMechanismsGiveTheirDataLinesAndTextbookAuxiliaryPlanes) {
    struct Case {
        const char* what;
        qt::Mechanism given;
        const char* line;       // the .fdt line
        qt::Mechanism aux;      // the textbook auxiliary plane (any equivalent form)
        const char* aux_line;   // the auxiliary plane's line in the .fmd
    } cases[] = {
        {"pure normal, dipping 60 east", {0, 60, -90}, "90.00 60.00 90.00 60.00 N", {180, 30, -90},
         "270.00 30.00 270.00 30.00 N"},
        {"pure reverse, dipping 30 east", {0, 30, 90}, "90.00 30.00 90.00 30.00 R", {180, 60, 90},
         "270.00 60.00 270.00 60.00 R"},
        {"pure dextral, vertical N-S", {0, 90, 180}, "90.00 90.00 180.00 0.00 D", {90, 90, 0},
         "180.00 90.00 90.00 0.00 S"},
        {"pure sinistral, vertical N-S", {0, 90, 0}, "90.00 90.00 0.00 0.00 S", {90, 90, 180},
         "180.00 90.00 270.00 0.00 D"},
        {"oblique reverse-sinistral", {40, 70, 30}, "130.00 70.00 208.83 28.02 S", {298.83, 61.98, 157.20},
         "28.83 61.98 310.00 20.00 D"},
        {"oblique normal, dip slip dominant", {200, 35, -120}, "290.00 35.00 325.18 29.78 N",
         {55.18, 60.22, -70.70}, ""},
        {"oblique dextral-reverse", {315, 80, 160}, "45.00 80.00 318.62 19.68 D", {48.62, 70.32, 10.63}, ""},
        {"vertical plane, east side up", {0, 90, 90}, "90.00 90.00 90.00 90.00 R", {90, 0, 0},
         "180.00 0.00 90.00 0.00 S"},
        {"horizontal plane: keeps its strike, slip towards strike - rake", {30, 0, 60},
         "120.00 0.00 150.00 0.00 R", {240, 90, 90}, "150.00 90.00 150.00 90.00 N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qt::FaultSlip f = qt::fault_slip_of_mechanism(c.given);
        const qt::Mechanism aux = qt::auxiliary_plane(c.given);
        EXPECT_EQ(qt::format_fault_slip(f), c.line);
        // The auxiliary plane may come back in any equivalent form, so it is compared through
        // sdr_difference to 0.01 degrees and printed on failure.
        EXPECT_LT(sdr_difference(aux, c.aux), 0.01) << sdr_text(aux);
        // Two cases leave aux_line empty; testing its first character skips the line check for
        // them.
        if (*c.aux_line) {
            EXPECT_EQ(qt::format_fault_slip(qt::fault_slip_of_mechanism(aux)), c.aux_line);
        }

        // The engine rebuilds the mechanism's slip (textbook formula) from the
        // line, and the auxiliary line gives the same double couple.
        const auto d = engine_data(qt::format_data({f, qt::fault_slip_of_mechanism(aux)}));
        // format_data was given two lines, the given plane's and the auxiliary's, so the engine
        // must return exactly two data.
        ASSERT_EQ(d.size(), 2u);
        const qt::Vec3 slip = textbook_slip(c.given);
        // The 2e-4 tolerance leaves room for the two decimals the line keeps.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[0].slip[i], slip[i], 2e-4) << i;
        // The sum n s + s n does not change when plane and slip swap roles, so equal sums for both
        // lines mean the auxiliary line encodes the same double couple.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(d[0].normal[i] * d[0].slip[j] + d[0].slip[i] * d[0].normal[j],
                            d[1].normal[i] * d[1].slip[j] + d[1].slip[i] * d[1].normal[j], 5e-4);
    }
}

TEST(Convert, RakesOfPlusMinus180AndOf0And360AreTheSameMechanism) {
    // Three pairs of equivalent rakes: -180 and 180, 0 and 360, 270 and -90.
    const auto cat = read("strike,dip,rake\n10,50,-180\n10,50,180\n10,50,0\n10,50,360\n10,50,270\n10,50,-90\n");
    ASSERT_EQ(cat.data.size(), 6u);
    const std::string fdt = qt::format_fdt(cat);
    const std::string fmd = qt::format_fmd(cat);
    // Returns the i-th CR LF-terminated line of text, counting from 0.
    auto line = [](const std::string& text, int i) {
        std::size_t start = 0;
        for (int k = 0; k < i; ++k) start = text.find("\r\n", start) + 2;
        return text.substr(start, text.find("\r\n", start) - start);
    };
    for (int pair : {0, 2, 4}) {
        EXPECT_EQ(line(fdt, pair), line(fdt, pair + 1));
        // The .fmd holds two lines per mechanism, so 2*pair+1 and 2*pair+3 are the same line of
        // two neighbouring mechanisms.
        EXPECT_EQ(line(fmd, 2 * pair + 1), line(fmd, 2 * pair + 3));
    }
    // Rake 180 is dextral horizontal slip: strike 10 gives dip direction 100 and a striation
    // trending 190, strike + 180, with plunge 0; rake 0 trends along the strike, 10, and is
    // sinistral.
    EXPECT_EQ(line(fdt, 0), "100.00 50.00 190.00 0.00 D");
    EXPECT_EQ(line(fdt, 2), "100.00 50.00 10.00 0.00 S");
    // Back to CSV both forms are written in (-180, 180].
    const std::string csv = qt::format_csv(cat, false);
    EXPECT_EQ(csv,
              "strike,dip,rake\r\n10.00,50.00,180.00\r\n10.00,50.00,180.00\r\n10.00,50.00,0.00\r\n"
              "10.00,50.00,0.00\r\n10.00,50.00,-90.00\r\n10.00,50.00,-90.00\r\n");
}

TEST(Convert, RandomMechanismsSurviveTheFmdAndBackAndPairIntoOneDoubleCouple) {
    // A fixed seed means a failure reports the same mechanism index on every run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> az(0, 360), dip(0, 90), rake(-180, 180);
    std::string csv = "strike,dip,rake\n";
    std::vector<qt::Mechanism> given;
    for (int i = 0; i < 600; ++i) {
        qt::Mechanism m{az(rng), dip(rng), rake(rng)};
        // The edges: vertical and horizontal planes, pure strike and dip slip.
        if (i % 10 == 1) m.dip = 90;
        if (i % 10 == 2) m.dip = 0;
        if (i % 10 == 3) m.rake = 180;
        if (i % 10 == 4) m.rake = -90;
        if (i % 10 == 5) m.rake = 0;
        char buf[96];
        // Four decimals in the CSV lie well inside the 0.1 degree tolerances below.
        std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.4f\n", m.strike, m.dip, m.rake);
        csv += buf;
        given.push_back(m);
    }
    const auto cat = read(csv);
    qt::ReadOptions engine;
    engine.engine_file = true;
    // Read back as an engine file, each mechanism yields two data, the given plane followed by its
    // auxiliary, which the indices 2*i and 2*i+1 rely on.
    const auto back = qt::read_catalogue("out.fmd", qt::format_fmd(cat), engine);
    ASSERT_EQ(back.data.size(), 2 * given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        const qt::Mechanism& first = back.data[2 * i].mechanism;
        const qt::Mechanism& second = back.data[2 * i + 1].mechanism;
        EXPECT_LT(sdr_difference(first, given[i]), 0.1) << i << ": " << sdr_text(given[i]) << " came back as "
                                                       << sdr_text(first);
        // The auxiliary of the auxiliary is the given plane and slip (compared as
        // vectors: a horizontal plane's strike is a free choice).
        EXPECT_LT(mechanism_angle(qt::auxiliary_plane(second), given[i]), 0.1) << i << ": " << sdr_text(given[i]);
        // After their round trip through text, the two lines of each pair must still form one
        // double couple, to 0.05 degrees.
        EXPECT_LT(qt::double_couple_mismatch_deg(first, second), 0.05) << i;
    }
    // And the CSV of the pairs holds the given plane first.
    const std::string out = qt::format_csv(back, true);
    EXPECT_EQ(out.substr(0, out.find("\r\n")), "strike,dip,rake,strike2,dip2,rake2");
    // Reading the six-column CSV takes plane 1 of each row, so exactly one datum per given
    // mechanism comes back.
    const auto again = read(out);
    ASSERT_EQ(again.data.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i)
        EXPECT_LT(sdr_difference(again.data[i].mechanism, given[i]), 0.1) << i;
}

TEST(Convert, DoubleCoupleMismatchCatchesAFlippedSense) {
    const qt::Mechanism m{40, 70, 30};
    const qt::Mechanism aux = qt::auxiliary_plane(m);
    // A plane and its exact auxiliary agree to rounding; reversing the slip sense gives close to
    // 180 degrees, and a 5 degree dip change gives more than 4.
    EXPECT_LT(qt::double_couple_mismatch_deg(m, aux), 1e-6);
    qt::Mechanism flipped = aux;
    flipped.rake = qt::wrap_rake(aux.rake + 180);  // the other sense of slip
    EXPECT_GT(qt::double_couple_mismatch_deg(m, flipped), 179.0);
    qt::Mechanism tilted = aux;
    tilted.dip += 5;
    EXPECT_GT(qt::double_couple_mismatch_deg(m, tilted), 4.0);
}

TEST(Convert, TablesOfEveryLayoutGiveTheSameMechanism) {
    // One mechanism, strike 30 dip 60 rake -45, as many files write it.
    const qt::Mechanism expected{30, 60, -45};
    // The expected .fdt line is derived from the expected mechanism, so every layout is checked
    // against the same formatting.
    const std::string expected_line = qt::format_fault_slip(qt::fault_slip_of_mechanism(expected));
    struct Case {
        const char* what;
        const char* text;
        std::optional<qt::Convention> from;
        std::vector<std::string> columns;
    } cases[] = {
        {"comma header", "strike,dip,rake\n30,60,-45\n", {}, {}},
        {"header names in other case and spelling, extra columns", "ID,Strike,DIP,Rake,Mw\nev1,30,60,-45,5.1\n", {}, {}},
        {"semicolons, comments, blank lines, CR LF", "# catalogue\r\n\r\nstrike;dip;rake\r\n# first\r\n30;60;-45\r\n", {}, {}},
        {"tabs", "strike\tdip\trake\n30\t60\t-45\n", {}, {}},
        {"blanks, rake 0 to 360", "  strike  dip   rake\n  30.0    60.0  315.0\n", {}, {}},
        {"quoted field holding the separator", "name,strike,dip,rake\n\"Zone 1, north\",30,60,-45\n", {}, {}},
        {"byte order mark", "\xEF\xBB\xBFstrike,dip,rake\n30,60,-45\n", {}, {}},
        {"no header, --from sdr", "30 60 -45\n", qt::Convention::sdr, {}},
        {"no header, --from ddr", "120,60,-45\n", qt::Convention::ddr, {}},
        {"dip direction header", "dip_direction,dip,rake\n120,60,-45\n", {}, {}},
        {"dipdir header spelled with a blank", "Dip Direction;Dip;Rake\n120;60;-45\n", {}, {}},
        {"--columns by number", "1,2,30,60,-45\n", qt::Convention::sdr, {"3", "4", "5"}},
        {"--columns by name in any order", "rk,dp,str\n-45,60,30\n", qt::Convention::sdr, {"str", "dp", "rk"}},
        {"--columns names a header the names alone would not", "a b c\n30 60 -45\n", qt::Convention::sdr,
         {"a", "b", "c"}},
        {"catalogue with both planes: plane 1 taken", "strike1,dip1,rake1,strike2,dip2,rake2\n30,60,-45,x,y,z\n", {}, {}},
        {"np1_ header names", "event_id,NP1_Strike,NP1_Dip,NP1_Rake\nus1,30,60,-45\n", {}, {}},
        {"Str1 Dip1 Rake1, blank separated", "Str1 Dip1 Rake1\n30 60 -45\n", {}, {}},
        {"strike_1 dip_1 rake_1", "strike_1;dip_1;rake_1\n30;60;-45\n", {}, {}},
        {"second plane where the first is empty", "np1_strike,np1_dip,np1_rake,np2_strike,np2_dip,np2_rake\n,,,30,60,-45\n",
         {}, {}},
        {"second plane where the first is empty, blanks in the fields",
         "strike1,dip1,rake1,str2,dip2,rake2\n , , ,30,60,-45\n", {}, {}},
        {"the second plane's columns alone", "STR2,DIP2,RAKE2\n30,60,-45\n", {}, {}},
        {"azimuth of 390", "strike,dip,rake\n390,60,-45\n", {}, {}},
        {"negative azimuth", "strike,dip,rake\n-330,60,-45\n", {}, {}},
    };
    // The forms all work out to 30/60/-45: dip direction 120 is strike 30 + 90, rake 315 is -45 +
    // 360, and strikes 390 and -330 wrap to 30. The row with x, y, z as its second plane shows
    // those fields do not stop plane 1 from being read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qt::ReadOptions options;
        options.from = c.from;
        options.columns = c.columns;
        qt::Catalogue cat;
        // A throw becomes a failure carrying its message, and the loop moves on so the remaining
        // layouts are still checked.
        try {
            cat = read(c.text, options);
        } catch (const qt::ConvertError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(cat.data.size(), 1u);
        EXPECT_LT(sdr_difference(cat.data[0].mechanism, expected), 1e-9) << sdr_text(cat.data[0].mechanism);
        EXPECT_EQ(qt::format_fault_slip(cat.data[0].fault), expected_line);
    }
}

// An empty id_column leaves the reader to find the identifier column by its name; a number picks
// the column by position, as the label case shows by taking column 5 over the column named id.
TEST(Convert, IdentifiersComeFromTheirColumn) {
    struct Case {
        const char* what;
        const char* text;
        std::string id_column;
        std::vector<std::string> ids;  // empty: the table has no identifiers
    } cases[] = {
        {"event_id", "event_id,strike,dip,rake\nus7000a,30,60,-45\nus7000b,40,60,-45\n", "", {"us7000a", "us7000b"}},
        {"EventID, any case", "EventID;Strike;Dip;Rake\nA;30;60;-45\n", "", {"A"}},
        {"name, quoted with a comma", "name,strike,dip,rake\n\"Zone 1, north\",30,60,-45\n", "", {"Zone 1, north"}},
        {"id", "strike dip rake id\n30 60 -45 x1\n", "", {"x1"}},
        {"event", "event,strike,dip,rake\nE,30,60,-45\n", "", {"E"}},
        {"an empty identifier", "id,strike,dip,rake\n,30,60,-45\nb,30,60,-45\n", "", {"", "b"}},
        {"--id by header name", "code,strike,dip,rake\nc1,30,60,-45\n", "CODE", {"c1"}},
        {"--id by number over the named column", "id,strike,dip,rake,label\nx,30,60,-45,L\n", "5", {"L"}},
        {"none", "strike,dip,rake\n30,60,-45\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qt::ReadOptions options;
        options.id_column = c.id_column;
        const qt::Catalogue cat = read(c.text, options);
        // identified stays true when some identifiers are empty, as the case with an empty first
        // id shows; only a table without an identifier column gives false.
        EXPECT_EQ(cat.identified, !c.ids.empty());
        std::vector<std::string> ids;
        if (cat.identified)
            for (const auto& d : cat.data) ids.push_back(d.id);
        EXPECT_EQ(ids, c.ids);
        // The 20 degree bound admits the first case's second row, strike 40, which is 10 degrees
        // from 30.
        for (const auto& d : cat.data) EXPECT_LT(sdr_difference(d.mechanism, {30, 60, -45}), 20.0);
    }
    // --id naming a column that is not there.
    qt::ReadOptions missing;
    missing.id_column = "event";
    try {
        read("strike,dip,rake\n30,60,-45\n", missing);
        ADD_FAILURE() << "accepted";
    } catch (const qt::ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("in.csv, line 1: the header has no column 'event'"), std::string::npos)
            << e.what();
    }
}

TEST(Convert, ASecondPlaneBesideTheFirstMustBeItsAuxiliary) {
    // Plane 1 strike 200 dip 35 rake -120: its auxiliary plane is 55.18/60.22/-70.70,
    // which a catalogue gives rounded to whole degrees.
    const auto cat = read(
        "np1_strike,np1_dip,np1_rake,np2_strike,np2_dip,np2_rake\n"
        "200,35,-120,55,60,-71\n"     // rounded: within tolerance
        "200,35,-120,55,70,-71\n"     // dip 10 degrees off
        "200,35,-120,235,60,-71\n"    // strike of the other side
        "200,35,-120,55,60,109\n"     // opposite sense of slip
        "200,35,-120,,,\n");          // no second plane: nothing to check
    EXPECT_EQ(cat.unpaired_plane_lines, (std::vector<int>{3, 4, 5}));
    // A mismatched second plane is only recorded: every datum still carries plane 1.
    for (const auto& d : cat.data) EXPECT_LT(sdr_difference(d.mechanism, {200, 35, -120}), 1e-9);
}

TEST(Convert, IdentifiersNumberTheLinesOfTheDataFile) {
    const auto cat = read("id,strike,dip,rake\na,30,60,-45\n,30,60,-45\nc,30,60,-45\n");
    using Rows = std::vector<std::pair<int, std::string>>;
    auto rows = [](const std::vector<quillon::LineIdentifier>& ids) {
        Rows r;
        for (const auto& i : ids) r.emplace_back(i.line, i.id);
        return r;
    };
    EXPECT_EQ(rows(qt::data_line_identifiers(cat, false)), (Rows{{1, "a"}, {3, "c"}}));
    EXPECT_EQ(rows(qt::data_line_identifiers(cat, true)), (Rows{{1, "a"}, {2, "a"}, {5, "c"}, {6, "c"}}));
}

// Published best double couples of GCMT events (strike, dip, rake of nodal
// planes 1 and 2, whole degrees): the 2005 El Salvador event the format's
// description uses as its example, the 2011 Tohoku-oki, 2004 Sumatra-Andaman and
// 2010 Maule earthquakes.
struct NdkEvent {
    const char* name;
    const char* region;
    // Strike, dip and rake of plane 1, then of plane 2.
    int planes[6];
};
const NdkEvent kNdkEvents[] = {
    {"C200501010120A", "EL SALVADOR", {9, 29, 142, 133, 72, 66}},
    {"C201103110546A", "NEAR EAST COAST OF HONSHU", {203, 10, 88, 25, 80, 90}},
    {"C122604A", "OFF W COAST OF NORTHERN SUMATRA", {329, 8, 110, 129, 83, 87}},
    {"C201002270634A", "NEAR COAST OF CENTRAL CHILE", {18, 18, 112, 174, 73, 83}},
};

// The five lines of an .ndk event in the catalogue's fixed columns; only the
// name (line 2, columns 1-16) and the planes (line 5, columns 58-80) matter here.
std::string ndk_event(const NdkEvent& e) {
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line, "PDE  2005/01/01 01:20:05.4  13.78  -88.78 193.1 5.0 0.0 %-24s\n", e.region);
    text += line;
    std::snprintf(line, sizeof line, "%-16s B:  4    4  40 S: 27   33  50 M:  0    0   0 CMT: 1 TRIHD:  0.6\n", e.name);
    text += line;
    text += "CENTROID:     -0.3 0.9  13.76 0.06  -89.08 0.09 162.8 12.5 FREE S-20050322125201\n";
    text += "23  0.838 0.201 -0.005 0.231 -0.833 0.270  1.050 0.121 -0.369 0.161  0.044 0.240\n";
    const int* p = e.planes;
    // Three %8.3f%3d%4d groups and one %8.3f fill the line up to the planes, which the last six
    // fields write as %4d%3d%5d twice.
    std::snprintf(line, sizeof line, "V10%8.3f%3d%4d%8.3f%3d%4d%8.3f%3d%4d%8.3f%4d%3d%5d%4d%3d%5d\n", 1.581, 56, 12,
                  -0.537, 23, 140, -1.044, 24, 241, 1.312, p[0], p[1], p[2], p[3], p[4], p[5]);
    text += line;
    return text;
}

TEST(Convert, NdkEventsGiveTheirFirstPlaneNamedByTheEvent) {
    std::string text;
    for (const NdkEvent& e : kNdkEvents) text += ndk_event(e);
    // The exact expected text pins the column layout, so a change of field width shows up here
    // rather than as a parse failure further on.
    ASSERT_EQ(ndk_event(kNdkEvents[0]).substr(ndk_event(kNdkEvents[0]).rfind("V10")),
              "V10   1.581 56  12  -0.537 23 140  -1.044 24 241   1.312   9 29  142 133 72   66\n");
    EXPECT_TRUE(qt::looks_like_ndk(text));
    // A three-line CSV must not be taken for .ndk.
    EXPECT_FALSE(qt::looks_like_ndk("strike,dip,rake\n10,20,30\n1,2,3\n"));
    const qt::Catalogue cat = qt::read_ndk("events.ndk", text);
    ASSERT_EQ(cat.data.size(), std::size(kNdkEvents));
    EXPECT_TRUE(cat.identified);
    EXPECT_TRUE(cat.unpaired_plane_lines.empty()) << qt::line_list(cat.unpaired_plane_lines);
    for (std::size_t i = 0; i < cat.data.size(); ++i) {
        const NdkEvent& e = kNdkEvents[i];
        SCOPED_TRACE(e.name);
        const qt::Datum& d = cat.data[i];
        EXPECT_EQ(d.id, e.name);
        // Each event takes five lines, and its datum carries the number of its fifth, the planes
        // line: 5 for the first event, 10 for the second.
        EXPECT_EQ(d.line, static_cast<int>(5 * i + 5));
        const qt::Mechanism first{double(e.planes[0]), double(e.planes[1]), double(e.planes[2])};
        const qt::Mechanism second{double(e.planes[3]), double(e.planes[4]), double(e.planes[5])};
        EXPECT_LT(sdr_difference(d.mechanism, first), 1e-9);
        // The .fmd's second line, the auxiliary plane, is the catalogue's second
        // plane up to its rounding to whole degrees.
        EXPECT_LT(mechanism_angle(qt::auxiliary_plane(d.mechanism), second), 1.5);
    }
}

TEST(Convert, MalformedNdkEventsAreReportedByLine) {
    const std::string good = ndk_event(kNdkEvents[0]);
    const std::size_t planes = good.rfind("V10");
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a truncated last event", good + good.substr(0, good.find("CENTROID")),
         "events.ndk, line 6: the last event has 2 lines; an .ndk event has 5"},
        {"a line missing inside an event", good.substr(good.find('\n') + 1) + good,
         "events.ndk, line 3: not the third line of an .ndk event (it begins with CENTROID:)"},
        {"five numbers for the planes", good.substr(0, planes) + "V10   1.581 56  12  -0.537 23 140  -1.044 24 241   1.312   9 29  142 133 72\n",
         "events.ndk, line 5: columns 58 to 80 hold 5 numbers"},
        {"a dip above 90", good.substr(0, planes) + "V10   1.581 56  12  -0.537 23 140  -1.044 24 241   1.312   9 95  142 133 72   66\n",
         "events.ndk, line 5, nodal plane 1 (dip): dip 95 is outside 0 to 90"},
        {"a rake that is no number", good.substr(0, planes) + "V10   1.581 56  12  -0.537 23 140  -1.044 24 241   1.312   9 29  142 133 72   6x\n",
         "events.ndk, line 5, nodal plane 2 (rake): '6x' is not a number"},
        {"no event name", "\n" + std::string(good.substr(0, good.find('\n') + 1)) + "                 B:  4" +
                              good.substr(good.find(" B:  4") + 6),
         "events.ndk, line 3: no event name in columns 1 to 16"},
        {"nothing", "\n\n", "events.ndk: no events"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            qt::read_ndk("events.ndk", c.text);
            ADD_FAILURE() << "accepted";
        } catch (const qt::ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Convert, NativeTablesAndEngineFilesKeepTheirLines) {
    // Plane and striation pass through to .fdt unchanged (the sense as its letter).
    const auto cat = read("dipdir dip trend plunge sense\n120 45 200 30 normal\n", {});
    EXPECT_EQ(cat.convention, qt::Convention::native);
    // Dip direction 120 and trend 200 come out as written, with the word normal turned into N.
    EXPECT_EQ(qt::format_fdt(cat), "120.00 45.00 200.00 30.00 N\r\n");
    // The engine's own layout: blanks and/or commas, quoted sense, extra items.
    qt::ReadOptions engine;
    engine.engine_file = true;
    const auto fdt = qt::read_catalogue("in.fdt", "90 60 90 60 N\r\n90,60,90,60,\"r\" comment\r\n90, 90 , 180 0 d\r\n", engine);
    ASSERT_EQ(fdt.data.size(), 3u);
    // Dip direction 90 becomes strike 0; the N, r and d senses come out as rakes -90, 90 and 180,
    // so the letter's case and quotes make no difference.
    EXPECT_EQ(qt::format_csv(fdt, false),
              "strike,dip,rake\r\n0.00,60.00,-90.00\r\n0.00,60.00,90.00\r\n0.00,90.00,180.00\r\n");
    EXPECT_TRUE(fdt.off_plane_lines.empty());
    // A striation 20 degrees out of its plane is projected, and named.
    const auto off = qt::read_catalogue("in.fdt", "90 60 90 60 N\n90 60 90 40 N\n", engine);
    EXPECT_EQ(off.off_plane_lines, std::vector<int>{2});
    EXPECT_NEAR(off.data[1].mechanism.rake, -90, 1e-9);
}

TEST(Convert, AzimuthsBroughtIntoRangeAreListedByLine) {
    const auto cat = read("strike,dip,rake\n432,50,10\n72,50,10\n# note\n-288,50,10\n10,50,10\n10,50,10\n"
                          "370,50,10\n380,50,10\n360,50,10\n");
    EXPECT_EQ(qt::line_list(cat.wrapped_lines), "2, 5, 8-10");
    // 432 - 360 and -288 + 360 both give 72; data[2] is the -288 row because the comment line
    // makes no datum, and 360 becomes exactly 0.
    EXPECT_NEAR(cat.data[0].mechanism.strike, 72, 1e-9);
    EXPECT_NEAR(cat.data[2].mechanism.strike, 72, 1e-9);
    EXPECT_EQ(cat.data[7].mechanism.strike, 0);
}

TEST(Convert, BadInputIsReportedWithFileLineAndColumn) {
    struct Case {
        const char* what;
        const char* text;
        std::optional<qt::Convention> from;
        std::vector<std::string> columns;
        const char* message;
    } cases[] = {
        {"non-numeric value", "strike,dip,rake\n10,50,10\n10,5O,10\n", {}, {},
         "in.csv, line 3, column 2 (dip): '5O' is not a number"},
        {"dip above 90", "strike,dip,rake\n10,95,10\n", {}, {}, "in.csv, line 2, column 2 (dip): dip 95 is outside 0 to 90"},
        {"negative dip", "strike,dip,rake\n10,-1,10\n", {}, {}, "line 2, column 2 (dip): dip -1 is outside 0 to 90"},
        {"rake above 360", "strike,dip,rake\n10,50,361\n", {}, {}, "line 2, column 3 (rake): rake 361 is outside"},
        {"rake below -180", "strike,dip,rake\n10,50,-180.5\n", {}, {}, "line 2, column 3 (rake): rake -180.5 is outside"},
        {"missing column", "strike,dip,rake\n10,50\n", {}, {}, "in.csv, line 2, column 3 (rake): missing value"},
        {"empty field", "strike;dip;rake\n10;;20\n", {}, {}, "line 2, column 2 (dip): missing value"},
        {"missing column found by name", "id,strike,dip,rake\n\n# c\na,10,50\n", {}, {}, "line 4, column 4 (rake): missing value"},
        {"infinite value", "strike,dip,rake\n10,50,inf\n", {}, {}, "column 3 (rake): 'inf' is not a number"},
        {"bad sense", "dipdir,dip,trend,plunge,sense\n90,60,90,60,X\n", {}, {}, "line 2, column 5 (sense): sense 'X' is not N, R, S or D"},
        {"plunge above 90", "dipdir,dip,trend,plunge,sense\n90,60,90,91,N\n", {}, {}, "line 2, column 4 (plunge): plunge 91 is outside 0 to 90"},
        {"striation along the normal", "dipdir,dip,trend,plunge,sense\n90,60,270,30,N\n", {}, {},
         "line 2, column 3 (trend): the striation is perpendicular to the plane"},
        {"no header and no --from", "10,50,10\n", {}, {}, "in.csv, line 1: no header line names the columns; give --from"},
        {"header of unknown names", "a,b,c\n10,50,10\n", {}, {}, "in.csv, line 1: the header line names none of the known column sets"},
        {"header without the convention's column", "strike,dip,slip\n10,50,10\n", qt::Convention::sdr, {},
         "in.csv, line 1: the header has no rake column"},
        {"--columns of the wrong count", "10,50,10\n", qt::Convention::sdr, {"1", "2"}, "--columns gives 2 columns; sdr needs 3"},
        {"--columns name missing from the header", "strike,dip,rake\n10,50,10\n", {}, {"strike", "dip", "slip"},
         "in.csv, line 1: the header has no column 'slip'"},
        {"--columns name without a header", "10,50,10\n", qt::Convention::sdr, {"1", "dip", "3"},
         "in.csv: --columns names 'dip' but the file has no header line"},
        {"--columns number 0", "10,50,10\n", qt::Convention::sdr, {"0", "1", "2"}, "--columns: '0' is not a column number"},
        {"empty file", "", {}, {}, "in.csv: no data lines"},
        {"comments only", "# nothing\n\n", {}, {}, "in.csv: no data lines"},
        {"header only", "strike,dip,rake\r\n", {}, {}, "in.csv: no data lines after the header line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qt::ReadOptions options;
        options.from = c.from;
        options.columns = c.columns;
        // A plane dipping 60 towards 90 has its downward normal trending 270 and plunging 30,
        // exactly the striation given, so that striation has no part in the plane; column number 0
        // is refused because numbers start at 1.
        try {
            read(c.text, options);
            ADD_FAILURE() << "accepted";
        } catch (const qt::ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
