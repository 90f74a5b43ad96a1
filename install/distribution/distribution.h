// The one check of the distribution beside the setup program, for every front end: each problem
// that makes it unusable, before anything is shown or written, as a sentence that names the
// file and the problem, into the run's state. First the setup's own bytes and the sealed files
// (install/distribution/integrity.h), then the configuration, the icon, the device-ID groups
// and the language files. The engine's preparation calls them in that order.
#pragma once

#include <string>

#include "install/distribution/integrity.h"
#include "install/install_state.h"

namespace install {

// The problems of the configuration, the icon and the device-ID groups into state.Problems,
// loading the groups; the entries a run leaves out into state.LeftOutEntries. False when the
// configuration file itself cannot be used (nothing more can be checked).
bool CheckDistribution(InstallState& state);

// The problems of the setup's own bytes and of the sealed files go first, then the files added
// where the run copies or reads from, as the configuration names those places when it could
// be read; the seal the copies are held to into state.Sealed.
void TakeIntegrityFindings(InstallState& state, IntegrityFindings findings, bool configurationRead);

// The offered languages and the run's language into `state`: `wanted` when it is offered, else
// the first offered; the problems of their language files. `requestedLanguage`: the one asked
// for on the command line, or empty.
void FindLanguages(InstallState& state, const std::wstring& requestedLanguage,
                   const std::wstring& wanted);

}  // namespace install
