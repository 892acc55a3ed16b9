#include "grading/grader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <map>

#include "assembler/driver.h"
#include "core/text.h"
#include "grading/fingerprint.h"
#include "grading/submission.h"
#include "image/image_loader.h"
#include "runner/runner.h"

namespace tarvix {

namespace {

// The program's file found and loaded once, for all of its tests; null when there is none.
std::unique_ptr<const MachineState> LoadOnce(SubmissionResult& result) {
    if (result.program.empty()) {
        return nullptr;
    }
    if (HasSourceExtension(result.program)) {
        std::string source;
        if (ReadFileBytes(PathFromUtf8(result.program), source)) {
            result.sourceFingerprint = SourceFingerprint(source);
            // Assembled, an empty source would run into whatever memory holds.
            if (result.sourceFingerprint == 0) {
                result.problem = result.program + ": il sorgente è vuoto (nessuna istruzione)";
                return nullptr;
            }
        }
    }
    auto machine = std::make_unique<HeadlessMachine>(std::string());
    if (!LoadProgram(result.program, *machine, result.problem)) {
        return nullptr;
    }
    result.imageFingerprint = ImageFingerprint(machine->State());
    return std::make_unique<const MachineState>(machine->State());
}

// The names as the reports show them: two submissions of one name (and number) are named by as
// many of their last folders as tell them apart; the very same path given twice gets "(2)".
void DistinctNames(std::vector<SubmissionResult>& results,
                   const std::vector<SubmissionSource>& sources) {
    std::vector<std::size_t> depth(results.size(), 0);
    const auto nameAt = [&](std::size_t s) {
        const std::vector<std::string>& folders = sources[s].folders;
        std::string name = sources[s].name;
        for (std::size_t d = 0; d < depth[s] && d < folders.size(); ++d) {
            name = folders[folders.size() - 1 - d] + "/" + name;
        }
        return name;
    };
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> same;
        for (std::size_t s = 0; s < results.size(); ++s) {
            same[{nameAt(s), sources[s].id}].push_back(s);
        }
        for (const auto& [key, members] : same) {
            for (const std::size_t s : members) {
                // Only a folder that differs somewhere up the path can tell s apart.
                const bool helps = std::any_of(members.begin(), members.end(), [&](std::size_t t) {
                    return sources[t].folders != sources[s].folders;
                });
                if (helps && depth[s] < sources[s].folders.size()) {
                    ++depth[s];
                    changed = true;
                }
            }
        }
    }
    std::map<std::pair<std::string, std::string>, int> seen;
    for (std::size_t s = 0; s < results.size(); ++s) {
        results[s].name = nameAt(s);
        const int count = ++seen[{results[s].name, results[s].id}];
        if (count > 1) {
            results[s].name += " (" + std::to_string(count) + ")";
        }
    }
}

// A platform can hand one student in more than once: a file folder beside an online text one,
// or a flat export's NAME.axx beside NAME.exx. One submission a number, its program chosen as a
// folder's is: the one source, else the one image; two of the kind that counts are a problem.
std::vector<SubmissionSource> OnePerStudent(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& shownAs) {
    std::vector<SubmissionSource> sources;
    std::map<std::string, std::size_t> byId;  // a number, the index of its submission
    std::map<std::size_t, std::vector<SubmissionSource>> entries;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        SubmissionSource found =
            FindSubmission(arguments[a], a < shownAs.size() ? shownAs[a] : std::string());
        if (found.id.empty()) {
            sources.push_back(std::move(found));
            continue;
        }
        const auto [at, added] = byId.emplace(found.id, sources.size());
        if (added) {
            sources.push_back(found);
        }
        entries[at->second].push_back(std::move(found));
    }
    for (auto& [s, all] : entries) {
        if (all.size() < 2) {
            continue;
        }
        std::vector<const SubmissionSource*> programs[2];  // sources, images
        for (const SubmissionSource& entry : all) {
            if (!entry.program.empty()) {
                programs[HasSourceExtension(entry.program) ? 0 : 1].push_back(&entry);
            }
        }
        for (const std::vector<const SubmissionSource*>& kind : programs) {
            if (kind.size() == 1) {
                sources[s] = *kind.front();
            } else if (kind.size() > 1) {
                std::string names;
                for (const SubmissionSource* entry : kind) {
                    names += (names.empty() ? "" : ", ") + entry->program;
                }
                sources[s].program.clear();
                sources[s].problem = "lo studente ha consegnato più programmi (" + names +
                                     "): non si sa quale correggere";
            }
            if (!kind.empty()) {
                break;
            }
        }
    }
    return sources;
}

}  // namespace

std::vector<SubmissionResult> GradeClass(const Suite& suite,
                                         const std::vector<std::string>& arguments,
                                         const GradeOptions& options) {
    const std::size_t testCount = suite.tests.size();
    const std::vector<SubmissionSource> sources = OnePerStudent(arguments, options.shownAs);
    const std::size_t total = sources.size() * testCount;
    std::vector<SubmissionResult> results(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const SubmissionSource& source = sources[s];
        results[s].program = source.program;
        results[s].problem = source.problem;
        results[s].id = source.id;
        results[s].tests.resize(testCount);
    }
    DistinctNames(results, sources);

    // The loaded program of each submission, dropped after its last test: a class is never held
    // in memory all at once.
    struct Slot {
        std::once_flag loaded;
        std::unique_ptr<const MachineState> state;
        std::atomic<std::size_t> testsLeft{0};
    };
    const auto slots = std::make_unique<Slot[]>(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) {
        slots[s].testsLeft = testCount;
    }

    std::atomic<std::size_t> next{0};
    std::mutex progressMutex;
    std::size_t done = 0;
    const auto work = [&] {
        // One machine a worker, started again for each test.
        const auto machine = std::make_unique<HeadlessMachine>(std::string());
        for (std::size_t item = next++; item < total; item = next++) {
            const std::size_t s = item / testCount;
            Slot& slot = slots[s];
            std::call_once(slot.loaded, [&] { slot.state = LoadOnce(results[s]); });
            if (slot.state) {
                results[s].tests[item % testCount] =
                    RunTest(*machine, *slot.state, suite.tests[item % testCount]);
            }
            if (--slot.testsLeft == 0) {
                slot.state.reset();
            }
            if (options.progress) {
                const std::lock_guard lock(progressMutex);
                options.progress(++done, total);
            }
        }
    };
    unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1)));
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            helpers.emplace_back(work);
        }
        work();
    }

    for (SubmissionResult& result : results) {
        for (const TestResult& test : result.tests) {
            result.points += test.points;
        }
    }
    return results;
}

std::vector<std::vector<std::size_t>> CopyGroups(const std::vector<SubmissionResult>& results) {
    // Union of the two kinds of sameness: each submission joins the group of the first one that
    // shares a fingerprint with it.
    std::vector<std::size_t> group(results.size());
    std::map<std::uint64_t, std::size_t> firstSource;
    std::map<std::uint64_t, std::size_t> firstImage;
    const auto root = [&](std::size_t s) {
        while (group[s] != s) {
            s = group[s];
        }
        return s;
    };
    for (std::size_t s = 0; s < results.size(); ++s) {
        group[s] = s;
        for (const auto& [fingerprint, first] :
             {std::pair{results[s].sourceFingerprint, &firstSource},
              std::pair{results[s].imageFingerprint, &firstImage}}) {
            if (fingerprint == 0) {
                continue;
            }
            const auto [at, added] = first->emplace(fingerprint, s);
            if (!added) {
                const std::size_t a = root(at->second);
                const std::size_t b = root(s);
                group[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::map<std::size_t, std::vector<std::size_t>> members;
    for (std::size_t s = 0; s < results.size(); ++s) {
        members[root(s)].push_back(s);
    }
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [first, list] : members) {
        if (list.size() > 1) {
            groups.push_back(std::move(list));
        }
    }
    return groups;
}

}  // namespace tarvix
