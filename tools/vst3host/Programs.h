#pragma once
// Programs as a host reaches them: the names of an effect's first program
// list (IUnitInfo), and a program made current through the edit
// controller's program-change parameter, moved by value as hosts switch
// programs. Main thread.

#include "Sources/Core/Runtime/Error.h"
#include "vst3/EditController.h"
#include "vst3/Factory.h"
#include "vst3/UnitInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

// The names of the first program list, in program order. A report when the
// effect has no unit information or no program list, or a name is missing.
[[nodiscard]] CError* programNames(Steinberg::Vst::IUnitInfo* units, std::vector<std::string>& names);

// Program `index` current: the program-change parameter set to index /
// its step count. A report when the effect has no such parameter, the index
// is not one of its programs, or the controller refuses the value.
[[nodiscard]] CError* selectProgram(Steinberg::Vst::IEditController* controller, int32_t index);

// The programs the program-change parameter switches (its step count plus
// one); -1 when the effect has none.
int32_t programCount(Steinberg::Vst::IEditController* controller);

// The --program word of a command: "-1" (none) or a whole number gives the
// number; any other word that does not start with '-' is a program's name
// (byName), to be found with findProgram once the effect is made. "" when
// the word is one of these, else the line refusing it.
std::string parseProgramWord(const std::string& word, int32_t& number, bool& byName);

// The program of the first program list whose name, as programNames gives
// it, is `name` with letter case ignored. A report naming it when none is.
[[nodiscard]] CError* findProgram(Steinberg::Vst::IUnitInfo* units, const std::string& name, int32_t& index);
// The one line a command prints when findProgram refused `name`, naming the
// option (the command answers 2); the report is destroyed.
std::string refusedProgramName(const std::string& name, CError* report);

// One line "N: name" per program of the factory's first audio effect, made
// for the purpose, appended to out.
[[nodiscard]] CError* printPrograms(Steinberg::IPluginFactory* factory, Steinberg::FUnknown* hostContext,
                                    std::string& out);

} // namespace zan
