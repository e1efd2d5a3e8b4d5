// Synthetic data inverted by the built qlmain in a home directory and loaded as the
// viewer loads a result: the common part of the stress-solution tests and benches.
// Needs QLMAIN_PATH (the built engine) defined by the target.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/grid.h"
#include "tools/random.h"
#include "tools/synth.h"
#include "viewer/model/result_model.h"

namespace quillon::viewer::testing {

inline StressState viewerState(const tools::StressState& s) {
    StressState v;
    v.axis[Sigma1] = Direction{float(s.sigma1.az), float(s.sigma1.pl)};
    v.axis[Sigma3] = Direction{float(s.sigma3.az), float(s.sigma3.pl)};
    v.stressRatio = float(s.phi);
    return v;
}

// Data of `count` random stresses, one datum (or mechanism) each, without noise: data
// that no common stress explains.
inline std::vector<tools::FaultSlip> randomData(int count, std::uint64_t seed, bool focal) {
    tools::SynthOptions synth;
    synth.states = tools::states_of_points(tools::random_sphere_points(count, seed));
    synth.per_state = 1;
    synth.seed = seed;
    synth.focal = focal;
    return tools::synthesize(synth);
}

// A nearly uniaxial stress: sigma1 within 10 degrees of vertical, sigma3 at a random
// azimuth about it, Phi = 0.1 (sigma2 close to sigma3).
inline tools::StressState nearlyUniaxialStress(std::uint64_t seed) {
    tools::Random random(seed);
    const double tilt = 10.0 * random.uniform(), azimuth = 360.0 * random.uniform();
    const tools::Vec3 s1 = tools::direction_vector({azimuth, 90.0 - tilt});
    const double turn = 360.0 * random.uniform() * tools::kDeg;
    // Two axes across sigma1 (the first horizontal), and sigma3 turned by `turn` between them.
    const tools::Vec3 across = tools::cross(s1, {0.0, 0.0, 1.0});
    const tools::Vec3 a = tilt > 1e-6 ? tools::normalized(across) : tools::Vec3{1.0, 0.0, 0.0};
    const tools::Vec3 b = tools::cross(s1, a);
    tools::Vec3 s3{};
    for (int k = 0; k < 3; ++k) s3[k] = std::cos(turn) * a[k] + std::sin(turn) * b[k];
    return {tools::lower_hemisphere_direction(s1), tools::lower_hemisphere_direction(s3), 0.1};
}

// A strike-slip stress: sigma1 and sigma3 horizontal, sigma1 at a random azimuth, Phi 0.6.
inline tools::StressState strikeSlipStress(std::uint64_t seed) {
    tools::Random random(seed);
    const double azimuth = 180.0 * random.uniform();
    return {{azimuth, 0.0}, {std::fmod(azimuth + 90.0, 360.0), 0.0}, 0.6};
}

// 56 focal mechanisms of strikeSlipStress(seed) with 10 degrees of noise, followed by
// 14 random ones: the noisy catalogue the strike-slip tests and bench invert.
inline std::vector<tools::FaultSlip> strikeSlipMechanismsWithRandomOnes(std::uint64_t seed) {
    tools::SynthOptions synth;
    synth.states = {strikeSlipStress(seed)};
    synth.per_state = 56;
    synth.noise_deg = 10;
    synth.seed = seed;
    synth.focal = true;
    std::vector<tools::FaultSlip> data = tools::synthesize(synth);
    const std::vector<tools::FaultSlip> noise = randomData(14, seed + 5000, true);
    data.insert(data.end(), noise.begin(), noise.end());
    return data;
}

// Writes `data` as `name` into `homeDir` (a directory ending with a separator that holds
// pref.txt, its grid and the score table), inverts it with class 1 (faults) or 2 (focal)
// and subset size k into the result of the same stem (".ql4"), and loads that result;
// false with qlmain's console output or the loader's message in `why`.
inline bool invertInHome(const std::string& homeDir, const std::string& name,
                         const std::vector<tools::FaultSlip>& data, int dataClass, int k, ResultModel& model,
                         FaultDataSet& set, std::string& why) {
    std::ofstream(homeDir + name, std::ios::binary) << tools::format_data(data);
    const std::string result = name.substr(0, name.find('.')) + ".ql4";
    const std::string command = "cd '" + homeDir + "' && '" + QLMAIN_PATH + "' --data " + name + " --result " +
                                result + " --class " + std::to_string(dataClass) + " -k " + std::to_string(k) +
                                " --overwrite < /dev/null > console.txt 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(homeDir + "console.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        why = "qlmain failed:\n" + text.str();
        return false;
    }
    model = ResultModel{};
    model.homeDir = homeDir;
    const LoadOutcome loaded = model.loadResultFile(homeDir + result, set);
    if (!loaded.ok) {
        why = loaded.message;
        return false;
    }
    return true;
}

}  // namespace quillon::viewer::testing
