// qlv4 --misfits, run as a program, against misfits worked out here from the
// physics of the sense of slip (not from the viewer's own rules).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using quillon::viewer::testing::TempDir;

// Fixture directory passed to qlv4 as --home; it also holds small.ql4, which the refusal and
// picture checks use.
const std::string kFixtures = std::string(QUILLON_FIXTURES_DIR) + "/viewer/";
// Degrees-to-radians factor; dividing by it turns the radians from acos back into degrees.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Components are East, North and Up, the frame that line() and the plane normal in Work use.
struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must be nonzero. Work only normalizes the shear traction after checking it is at
// least 1e-6, and it normalizes sigma1 x sigma3, which is nonzero while the two axes are not
// parallel.
Vec unit(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
// East, North, Up of a line given by trend and plunge (downward positive).
Vec line(double trend, double plunge) {
    // A positive plunge points below the horizon, so the Up part is negative; line(30, 20) is
    // about (0.470, 0.814, -0.342).
    return {std::cos(plunge * kDeg) * std::sin(trend * kDeg), std::cos(plunge * kDeg) * std::cos(trend * kDeg),
            -std::sin(plunge * kDeg)};
}

// A plane by dip direction and dip, its slip line by trend and plunge, and a sense letter that
// Work reads as N, R, D or S.
struct Datum {
    double dipDir, dip, trend, plunge;
    const char* sense;
};

// misfit is in degrees, and normal and shear are the traction's parts in reduced-stress units;
// when zeroShear is set, misfit is 0 and carries no meaning.
struct Expected {
    bool zeroShear;
    double misfit, normal, shear;
};

// The reduced stress (principal values 1, Phi, 0 along sigma1, sigma2 =
// sigma1 x sigma3, sigma3) acting across the plane: the traction on the
// downward normal, split into normal and shear parts; the hanging wall's
// motion from the sense: down (normal) or up (reverse) the line, or to the
// right (dextral) or left (sinistral) of an observer facing the dip direction.
Expected Work(const Datum& d, Vec s1, Vec s3, double phi) {
    // sigma2 completes the frame. With sigma1 and sigma3 unit and perpendicular, as line(30, 20)
    // and line(120, 0) are, the cross product is already unit length.
    const Vec s2 = unit(cross(s1, s3));
    // Applies s1 s1' + Phi s2 s2' to v; sigma3's principal value is 0, so it adds no term.
    auto S = [&](Vec v) {
        return Vec{dot(s1, v) * s1.x + phi * dot(s2, v) * s2.x, dot(s1, v) * s1.y + phi * dot(s2, v) * s2.y,
                   dot(s1, v) * s1.z + phi * dot(s2, v) * s2.z};
    };
    // Upward unit normal: its horizontal part, of length sin(dip), points along the dip direction.
    const Vec up{std::sin(d.dip * kDeg) * std::sin(d.dipDir * kDeg), std::sin(d.dip * kDeg) * std::cos(d.dipDir * kDeg),
                 std::cos(d.dip * kDeg)};
    const Vec n = -1.0 * up;
    const Vec t = S(n);
    // sn is (s1.n)^2 + Phi (s2.n)^2, so it is never negative while Phi is not.
    const double sn = dot(t, n);
    const Vec tau = t - sn * n;
    const double shear = std::sqrt(dot(tau, tau));
    // Datum {210, 70, ...} has the downward normal (0.470, 0.814, -0.342), which is sigma1 itself.
    // Then t equals n, sn is 1 and the shear vanishes, so the viewer is expected to print ZSS.
    if (shear < 1e-6) return {true, 0, sn, shear};
    Vec v = line(d.trend, d.plunge);   // downward
    const std::string sense = d.sense;
    // Horizontal direction to the right of an observer facing the dip direction: a dip direction
    // of North gives East (1, 0, 0).
    const Vec right = cross(Vec{std::sin(d.dipDir * kDeg), std::cos(d.dipDir * kDeg), 0}, Vec{0, 0, 1});
    // A normal sense keeps the downward line and reverse turns it up, so the N and R data of one
    // geometry give misfits that add to 180 degrees.
    if (sense == "R") v = -1.0 * v;
    // For {300, 80, 30, 5}, right is (0.5, 0.866, 0) and the line's dot with it is about 0.996, so
    // D keeps the line and S flips it. A pure dip-slip line, whose dot with right is 0, is left
    // unchanged by both.
    if (sense == "D" && dot(v, right) < 0) v = -1.0 * v;
    if (sense == "S" && dot(v, right) > 0) v = -1.0 * v;
    // Clamped so that rounding just beyond plus or minus 1 cannot make acos return NaN.
    const double c = std::max(-1.0, std::min(1.0, dot(unit(tau), v)));
    // The angle between the shear direction and the hanging wall's motion, from 0 to 180 degrees.
    return {false, std::acos(c) / kDeg, sn, shear};
}

// Runs the built qlv4 through the shell with stdin from /dev/null, capturing stdout and stderr in
// files in a fresh temporary directory. It returns the exit code, or -1 when the process did not
// exit normally.
int RunQlv4(const std::string& args, std::string& out, std::string& err) {
    TempDir io;
    // args reach the shell unquoted, which is why callers wrap the five-number stress in single
    // quotes.
    const std::string cmd = std::string(QLV4_PATH) + " " + args + " </dev/null >" + io.Path("out") + " 2>" + io.Path("err");
    const int status = std::system(cmd.c_str());
    out = TempDir::Read(io.Path("out"));
    err = TempDir::Read(io.Path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Qlv4Misfits, AgreeWithTheSenseOfSlipWorkedOutHere) {
    // The same geometry appears with N and then R, and with D and then S, so each pair checks
    // opposite senses.
    const std::vector<Datum> data = {
        {40, 60, 40, 60, "N"},  {40, 60, 40, 60, "R"},  {300, 80, 30, 5, "D"},
        {300, 80, 30, 5, "S"},  {210, 70, 120, 0, "N"},  // plane normal along sigma1: no shear
        {135, 35, 200, 20, "D"},
    };
    TempDir dir;
    std::ostringstream r;
    // A result file with CR LF line ends: the datum count, one line per datum, then the lines that
    // follow the data, ending in the data file's path.
    r << " " << data.size() << "\r\n";
    for (const Datum& d : data) r << d.dipDir << " " << d.dip << " " << d.trend << " " << d.plunge << " " << d.sense << "\r\n";
    r << "  3\r\n  1\r\nsmall.cgp\r\n 2 5\r\nData = C:\\faults.fdt\r\n";
    const std::string result = dir.Write("r.ql4", r.str());

    // The same state as the --stress argument: sigma1 with trend 30 and plunge 20, sigma3 with
    // trend 120 and plunge 0, and Phi 0.4.
    const Vec s1 = line(30, 20), s3 = line(120, 0);
    const double phi = 0.4;
    std::string out, err;
    ASSERT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' --home " + kFixtures, out, err), 0) << err;
    std::istringstream lines(out);
    std::string text;
    std::size_t i = 0;
    // Expects one output line per datum, in data order: label, the four angles, sense, misfit
    // (read as text because it may be ZSS), normal stress and shear stress.
    for (; std::getline(lines, text); ++i) {
        // An extra output line fails here; the count check after the loop catches too few lines.
        ASSERT_LT(i, data.size()) << text;
        std::istringstream f(text);
        std::string label, sense, misfit;
        double dd, dip, trend, plunge, sn, tau;
        f >> label >> dd >> dip >> trend >> plunge >> sense >> misfit >> sn >> tau;
        ASSERT_FALSE(f.fail()) << text;
        const Expected e = Work(data[i], s1, s3, phi);
        EXPECT_EQ(label, std::to_string(i + 1));
        EXPECT_EQ(sense, data[i].sense);
        if (e.zeroShear) {
            EXPECT_EQ(misfit, "ZSS") << text;
        } else {
            EXPECT_NEAR(std::stod(misfit), e.misfit, 0.1) << text;
        }
        EXPECT_NEAR(sn, e.normal, 0.001) << text;
        EXPECT_NEAR(tau, e.shear, 0.001) << text;
    }
    EXPECT_EQ(i, data.size());

    // To a file: the same lines with CR LF; never over the result itself.
    ASSERT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' " + dir.Path("m.txt") + " --home " + kFixtures,
                  out, err),
              0)
        << err;
    // The file written must equal the printed listing with each LF turned into CR LF.
    std::string expected, printed;
    RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' --home " + kFixtures, printed, err);
    for (char c : printed) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(TempDir::Read(dir.Path("m.txt")), expected);
    // Naming the result itself as the output file is refused with exit code 1.
    EXPECT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' " + result + " --home " + kFixtures, out, err), 1);
    EXPECT_NE(err.find("is the input file"), std::string::npos) << err;
}

// The fields of a CSV line without quoted fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    // getline yields no final empty field, so "a,," gives "a" and "" and this adds the third; an
    // empty line gives no fields, and commas inside quotes still split.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

std::vector<std::string> CsvLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Splits on LF only: a CR LF text keeps its CR at the end of each line, and a trailing LF adds
    // no empty line.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Writes a result of `data` whose data file is `dataPath` (its extension gives the class).
std::string WriteResult(const TempDir& dir, const std::vector<Datum>& data, const std::string& dataPath) {
    std::ostringstream r;
    r << " " << data.size() << "\r\n";
    for (const Datum& d : data) r << d.dipDir << " " << d.dip << " " << d.trend << " " << d.plunge << " " << d.sense << "\r\n";
    r << "  3\r\n  1\r\nsmall.cgp\r\n 2 5\r\nData = " << dataPath << "\r\n";
    // The result is always named r.ql4, so a second call in the same directory replaces the first.
    return dir.Write("r.ql4", r.str());
}

TEST(Qlv4Misfits, CsvTableForScriptsNamesTheDataByTheirLines) {
    const std::vector<Datum> data = {
        {40, 60, 40, 60, "N"}, {300, 80, 30, 5, "D"}, {210, 70, 120, 0, "N"}, {135, 35, 200, 20, "D"}};
    TempDir dir;
    const std::string result = WriteResult(dir, data, dir.Path("faults.fdt"));
    std::string out, err;
    ASSERT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' --csv " + dir.Path("m.csv") + " --home " +
                          kFixtures,
                      out, err),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(CsvLines(out).size(), data.size());  // the listing is printed as without --csv
    const std::string csv = TempDir::Read(dir.Path("m.csv"));
    EXPECT_EQ(csv.find('\r'), std::string::npos);  // LF line ends
    const auto lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), data.size() + 1);
    EXPECT_EQ(lines[0], "datum,dip_direction,dip,slip_trend,slip_plunge,sense,misfit,normal_stress,shear_stress");
    for (std::size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const auto f = Fields(lines[i + 1]);
        // Nine columns are required; a zero-shear misfit is an empty field in the middle of the
        // row and still counts.
        ASSERT_EQ(f.size(), 9u);
        const Expected e = Work(data[i], line(30, 20), line(120, 0), 0.4);
        EXPECT_EQ(f[0], std::to_string(i + 1));
        EXPECT_NEAR(std::stod(f[1]), data[i].dipDir, 0.05);
        EXPECT_NEAR(std::stod(f[4]), data[i].plunge, 0.05);
        EXPECT_EQ(f[5], data[i].sense);
        if (e.zeroShear) EXPECT_EQ(f[6], "");
        else EXPECT_NEAR(std::stod(f[6]), e.misfit, 0.1);
        EXPECT_NEAR(std::stod(f[7]), e.normal, 0.001);
        EXPECT_NEAR(std::stod(f[8]), e.shear, 0.001);
    }
    // Never over the result, nor the listing and the table into one file.
    EXPECT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' --csv " + result + " --home " + kFixtures,
                      out, err),
              1);
    EXPECT_NE(err.find("is the input file"), std::string::npos) << err;
    // Naming one path for both the listing and the table is refused, and the check below shows
    // that nothing was written to it.
    EXPECT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' " + dir.Path("x.txt") + " --csv " +
                          dir.Path("x.txt") + " --home " + kFixtures,
                      out, err),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.txt")));
}

TEST(Qlv4Misfits, CsvTableOfFocalMechanismsNamesThemAndTheBetterPlane) {
    // Three mechanisms of two nodal-plane lines each; the third's first plane
    // carries no shear stress (its normal is sigma1), which counts as 90 degrees.
    const std::vector<Datum> data = {{90, 60, 90, 60, "N"},    {270, 30, 270, 30, "N"},
                                     {300, 80, 30, 5, "D"},    {120, 10, 30, 85, "S"},
                                     {210, 70, 120, 0, "N"},   {135, 35, 200, 20, "D"}};
    TempDir dir;
    const std::string result = WriteResult(dir, data, dir.Path("events.fmd"));
    dir.Write("events.fmd.ids.csv", "line,id\r\n1,ev01\r\n2,ev01\r\n5,\"Zone 3, north\"\r\n6,\"Zone 3, north\"\r\n");
    std::string out, err;
    ASSERT_EQ(RunQlv4("--misfits " + result + " --stress '30 20 120 0 0.4' --csv " + dir.Path("m.csv") + " --home " +
                          kFixtures,
                      out, err),
              0)
        << err;
    const auto lines = CsvLines(TempDir::Read(dir.Path("m.csv")));
    ASSERT_EQ(lines.size(), data.size() + 1);
    EXPECT_EQ(lines[0],
              "datum,plane,dip_direction,dip,slip_trend,slip_plunge,sense,misfit,normal_stress,shear_stress,fits_better");
    auto worked = [&](std::size_t i) {
        const Expected e = Work(data[i], line(30, 20), line(120, 0), 0.4);
        // A zero-shear plane counts as 90 degrees, so the other plane of its mechanism fits better
        // whenever its misfit is smaller.
        return e.zeroShear ? 90.0 : e.misfit;
    };
    // Fields splits the quoted name at its comma, so the last two rows start with "\"Zone 3" and
    // every later column moves right by one.
    const std::vector<std::string> names = {"ev01", "ev01", "3", "4", "\"Zone 3", "\"Zone 3"};
    for (std::size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const auto f = Fields(lines[i + 1]);
        ASSERT_EQ(f.size(), i >= 4 ? 12u : 11u);  // the quoted name holds a comma
        EXPECT_EQ(f[0], names[i]);
        const std::size_t shift = i >= 4 ? 1 : 0;
        EXPECT_EQ(f[1 + shift], i % 2 == 0 ? "a" : "b");
        // The other nodal plane of the same mechanism: rows 0 and 1, 2 and 3, and 4 and 5 pair up.
        const std::size_t other = i % 2 == 0 ? i + 1 : i - 1;
        ASSERT_GT(std::fabs(worked(i) - worked(other)), 1.0);  // no tie in these data
        // fits_better is 1 for the plane with the smaller worked misfit and 0 for the other.
        EXPECT_EQ(f[10 + shift], worked(i) < worked(other) ? "1" : "0");
    }
    // The fifth data row keeps the quotes around its name: the quoted name is 15 characters, and
    // ",a" makes 17.
    EXPECT_EQ(lines[5].substr(0, 17), "\"Zone 3, north\",a");
    EXPECT_NE(lines[5].find(",,"), std::string::npos);  // its misfit is empty: no shear stress
}

TEST(Qlv4Misfits, CatalogueIdentifiersReachTheCsvThroughTheEngine) {
    // qlconvert keeps the catalogue's event ids beside the .fmd, qlmain inverts it,
    // and the viewer's table names every nodal plane by its event.
    TempDir dir;
    // The directory holding the built qlmain serves as --home for both qlmain and qlv4.
    const std::string bin = std::filesystem::path(QLMAIN_PATH).parent_path().string();
    const std::string catalogue = std::string(QUILLON_FIXTURES_DIR) + "/tools/catalogue.csv";
    // Converts the catalogue to events.fmd inside the temporary directory, then inverts it there
    // as class 2 with k 4; every relative path resolves against that directory.
    ASSERT_EQ(std::system(("cd " + dir.Dir() + " && " + QLCONVERT_PATH + " " + catalogue +
                           " events.fmd >/dev/null 2>&1 && " + QLMAIN_PATH + " --home " + bin +
                           " --data events.fmd --result events.ql4 --class 2 -k 4 >/dev/null")
                              .c_str()),
              0);
    std::string out, err;
    ASSERT_EQ(RunQlv4("--misfits " + dir.Path("events.ql4") + " --stress '70 60 182 12 0.3' --csv " +
                          dir.Path("m.csv") + " --home " + bin,
                      out, err),
              0)
        << err;
    const auto lines = CsvLines(TempDir::Read(dir.Path("m.csv")));
    // A header and 18 rows: nine mechanisms with two planes each.
    ASSERT_EQ(lines.size(), 19u);
    for (int m = 1; m <= 9; ++m)
        for (int plane = 0; plane < 2; ++plane) {
            // Mechanism m's planes are rows 2m-1 and 2m. The ids ev01 to ev09 fit the "ev0" prefix
            // only because m stays at one digit.
            const auto f = Fields(lines[std::size_t(2 * m - 1 + plane)]);
            EXPECT_EQ(f[0], "ev0" + std::to_string(m));
            EXPECT_EQ(f[1], plane == 0 ? "a" : "b");
        }
}

TEST(Qlv4Misfits, RefusedStatesAndPictures) {
    const std::string result = kFixtures + "small.ql4";
    const struct {
        const char* state;
        const char* message;
    } cases[] = {
        {"0 90 90 10 0.5", "must be perpendicular"},
        {"0 90 90 0 1.5", "Invalid Phi value"},
        {"400 0 90 0 0.5", "Invalid azimuth"},
        {"0 90 90", "must hold five numbers"},
    };
    // Each state must end qlv4 with exit code 1 and its message on stderr. In the first, sigma1
    // (0, 90) is (0, 0, -1) and sigma3 (90, 10) has an Up part of -sin 10, so their dot is about
    // 0.17.
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunQlv4("--misfits " + result + " --stress '" + c.state + "' --home " + kFixtures, out, err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.state << ": " << err;
    }
    // The data stereonet and the Mohr diagram as pictures, stable bytes.
    TempDir dir;
    std::string out, err;
    // The same export goes into two files, and equal bytes show that the output does not change
    // from run to run.
    for (const char* name : {"a.svg", "b.svg"})
        ASSERT_EQ(RunQlv4("--export-data " + result + " " + dir.Path(name) + " --stress '0 90 90 0 0.5' --home " + kFixtures,
                      out, err),
                  0)
            << err;
    EXPECT_EQ(TempDir::Read(dir.Path("a.svg")), TempDir::Read(dir.Path("b.svg")));
    ASSERT_EQ(RunQlv4("--export-mohr " + result + " " + dir.Path("m.emf") + " --stress '0 90 90 0 0.5' --home " + kFixtures,
                  out, err),
              0)
        << err;
    EXPECT_EQ(TempDir::Read(dir.Path("m.emf")).substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    // Without --stress the Mohr export fails and leaves no file behind.
    EXPECT_NE(RunQlv4("--export-mohr " + result + " " + dir.Path("n.emf") + " --home " + kFixtures, out, err), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("n.emf")));
}

}  // namespace
