// Whether a file or folder that an elevated run reads and then acts on can have been written by
// administrators and SYSTEM alone. Only such a place may steer an elevated run: a plain user can
// create a folder in the common application-data folder before the setup does, and put in it
// whatever the run would then obey.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TrustDecision {
  bool trusted = false;
  // Why not, naming the owner or the account and its rights; empty when trusted.
  std::wstring reason;
};

// The decision on one security descriptor. Trusted when its owner is Administrators or SYSTEM
// and its access list lets no one else write, append, write attributes, delete, delete what is
// inside, change the access list or take ownership (also through GENERIC_WRITE or GENERIC_ALL).
// TrustedInstaller may write (it owns the system's own folders); CREATOR OWNER and OWNER RIGHTS
// stand for the owner, who is checked. A missing or null access list lets everyone do
// everything. Inherited entries count as the object's own, and so do entries that only pass to
// what is made inside: what the run makes there would get them. Deny entries are not counted;
// an allow entry of a kind whose account cannot be read (object, callback) is not trusted.
// `ownOwner`: see OwnerWhereDescriptorsAreNotKept; null on a file system that keeps them.
TrustDecision DecideTrust(PSECURITY_DESCRIPTOR descriptor, PSID ownOwner = nullptr);

// What the file system under `folder` shows as the owner of a file this process makes there
// with a protected access list, when it does not keep that list. Windows keeps it on every
// volume a Windows can be installed on; Wine keeps none and shows a descriptor made from the Unix
// owner and mode: the running account as owner for the files its own processes made, another
// account for anything else, and write for everyone when the mode gives it. There, that owner
// is the run's own and DecideTrust accepts it as it accepts Administrators. Empty when the list
// is kept, or when the probe file cannot be made (only Administrators and SYSTEM are trusted).
std::vector<BYTE> OwnerWhereDescriptorsAreNotKept(const std::wstring& folder);

// The decision on `path` as it is on the disk: no symbolic link, junction or mount point on any
// of its names (FindLinks), then DecideTrust on its descriptor, read from a handle opened on the
// name itself, with the owner the file system gives the run's own files in its folder.
TrustDecision CheckPathTrust(const std::wstring& path);

// `path`, then every folder above it, each by CheckPathTrust, up to the first that is one of
// `roots` (folders of the system that only administrators can write, not checked themselves),
// or up to the drive's root when it lies below none. The first that is not trusted is named in
// the reason.
TrustDecision CheckPathTrustUpTo(const std::wstring& path, const std::vector<std::wstring>& roots);
