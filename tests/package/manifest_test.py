#!/usr/bin/env python3
"""The deployment package against the build: the zip holds the distribution byte for byte, and
the winget manifest (schema 1.10.0) names it by its hash and says what the setup does: its
version, switches, every exit code, and the entry it writes in the list of installed programs.

The schema's rules are checked where they bear on these files: the properties each manifest type
knows, the required ones, the enumerations and patterns of the values written here."""
import argparse
import hashlib
import os
import re
import sys
import zipfile

import yaml

SCHEMA_VERSION = "1.10.0"
KNOWN = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author",
                      "PackageName", "PackageUrl", "License", "LicenseUrl", "Copyright",
                      "CopyrightUrl", "ShortDescription", "Description", "Moniker", "Tags",
                      "Agreements", "ReleaseNotes", "ReleaseNotesUrl", "PurchaseUrl",
                      "InstallationNotes", "Documentations", "Icons", "ManifestType",
                      "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "Channel", "InstallerLocale",
                  "Platform", "MinimumOSVersion", "InstallerType", "NestedInstallerType",
                  "NestedInstallerFiles", "Scope", "InstallModes", "InstallerSwitches",
                  "InstallerSuccessCodes", "ExpectedReturnCodes", "UpgradeBehavior", "Commands",
                  "Protocols", "FileExtensions", "Dependencies", "PackageFamilyName",
                  "ProductCode", "Capabilities", "RestrictedCapabilities", "Markets",
                  "InstallerAbortsTerminal", "ReleaseDate", "InstallLocationRequired",
                  "RequireExplicitUpgrade", "DisplayInstallWarnings",
                  "UnsupportedOSArchitectures", "UnsupportedArguments", "AppsAndFeaturesEntries",
                  "ElevationRequirement", "InstallationMetadata", "DownloadCommandProhibited",
                  "RepairBehavior", "ArchiveBinariesDependOnPath", "Installers", "ManifestType",
                  "ManifestVersion"},
}
REQUIRED = {
    "version": {"PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"},
    "defaultLocale": {"PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"},
    "installer": {"PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"},
}
RETURN_RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
                    "missingDependency", "diskFull", "insufficientMemory", "invalidParameter",
                    "noNetwork", "contactSupport", "rebootRequiredToFinish",
                    "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
                    "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported",
                    "custom"}
# The responses a deployment tool acts on, which must not be taken for anything else.
MEANING = {3010: "rebootRequiredToFinish", 1641: "rebootInitiated", 1602: "cancelledByUser",
           1618: "installInProgress", 1638: "downgrade", 87: "invalidParameter"}
PACKAGE_ID = re.compile(r'^[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}$')
URL = re.compile(r"^[Hh][Tt][Tt][Pp][Ss]?://.+$")
SHA256 = re.compile(r"^[A-Fa-f0-9]{64}$")

failures = []


def check(condition, what):
    print(("ok:   " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def exit_codes(source):
    """The non-zero exit codes of base/exit_codes.h, by the number each line states."""
    codes = {}
    with open(os.path.join(source, "base", "exit_codes.h"), encoding="utf-8") as handle:
        for line in handle:
            match = re.match(r"\s*constexpr int (k\w+) = (\w+);(?:\s*//\s*(\d+))?", line)
            if match:
                number = int(match.group(3) or match.group(2))
                if number != 0:
                    codes[number] = match.group(1)
    return codes


def config_value(path, section, key):
    with open(path, "rb") as handle:
        raw = handle.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("cp1252")
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            current = line.strip("[]").lower()
        elif current == section.lower() and line.lower().startswith(key.lower() + "="):
            return line.split("=", 1)[1].strip()
    return None


def load(path):
    with open(path, encoding="utf-8") as handle:
        return yaml.safe_load(handle)


def main():
    parser = argparse.ArgumentParser()
    for option in ("package", "dist", "version", "package-id", "url", "source"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    folder = os.path.join(args.package, "manifests")
    names = {"version": f"{args.package_id}.yaml",
             "installer": f"{args.package_id}.installer.yaml",
             "defaultLocale": f"{args.package_id}.locale.en-US.yaml"}
    check(sorted(os.listdir(folder)) == sorted(names.values()),
          f"the three manifests and nothing else in {folder}")
    manifests = {kind: load(os.path.join(folder, name)) for kind, name in names.items()}

    for kind, manifest in manifests.items():
        keys = set(manifest)
        check(keys <= KNOWN[kind], f"{kind}: only properties the schema knows ({keys - KNOWN[kind]})")
        check(REQUIRED[kind] <= keys, f"{kind}: every required property ({REQUIRED[kind] - keys})")
        check(manifest.get("ManifestType") == kind and manifest.get("ManifestVersion") == SCHEMA_VERSION,
              f"{kind}: ManifestType {kind}, ManifestVersion {SCHEMA_VERSION}")
        check(manifest.get("PackageIdentifier") == args.package_id and
              PACKAGE_ID.match(args.package_id) is not None,
              f"{kind}: PackageIdentifier {args.package_id}")
        check(str(manifest.get("PackageVersion")) == args.version,
              f"{kind}: PackageVersion is the build's version {args.version}")
    check(manifests["version"]["DefaultLocale"] == manifests["defaultLocale"]["PackageLocale"],
          "the version's DefaultLocale is the locale manifest's")

    installer = manifests["installer"]
    zip_path = os.path.join(args.package, f"NVQ73xxSetup-{args.version}.zip")
    with open(zip_path, "rb") as handle:
        digest = hashlib.sha256(handle.read()).hexdigest()
    entries = installer["Installers"]
    check(len(entries) == 1 and entries[0]["Architecture"] == "x86",
          "one installer, x86 (a 32-bit setup)")
    check(SHA256.match(entries[0]["InstallerSha256"]) is not None and
          entries[0]["InstallerSha256"].lower() == digest,
          f"InstallerSha256 is the zip's SHA-256 ({digest})")
    check(entries[0]["InstallerUrl"] == args.url and URL.match(args.url) is not None,
          f"InstallerUrl {args.url}")
    check(installer["InstallerType"] == "zip" and installer["NestedInstallerType"] == "exe" and
          installer["NestedInstallerFiles"] == [{"RelativeFilePath": "Setup.exe"}],
          "a zip whose nested installer is Setup.exe, an exe")
    check(installer["Scope"] == "machine" and installer["ElevationRequirement"] == "elevatesSelf",
          "machine scope; the setup elevates itself")
    switches = installer["InstallerSwitches"]
    check(switches.get("Silent") == "/S" and "<LOGPATH>" in switches.get("Log", "") and
          switches["Log"].startswith("/LOG="), "switches: /S, /LOG=<LOGPATH>")

    codes = exit_codes(args.source)
    listed = {item["InstallerReturnCode"]: item["ReturnResponse"]
              for item in installer["ExpectedReturnCodes"]}
    check(len(listed) == len(installer["ExpectedReturnCodes"]), "each return code listed once")
    check(set(listed) == set(codes),
          f"every non-zero exit code of the setup is listed ({sorted(codes)} vs {sorted(listed)})")
    check(set(listed.values()) <= RETURN_RESPONSES, "each ReturnResponse is one the schema knows")
    for number, response in MEANING.items():
        check(listed.get(number) == response, f"{number} ({codes.get(number)}) is {response}")

    key = re.search(r'kUninstallKeyPath\s*=\s*L"[^"]*\\\\Uninstall\\\\([^"]+)"',
                    open(os.path.join(args.source, "base", "product_names.h"), encoding="utf-8").read(),
                    re.S).group(1)
    config = os.path.join(args.dist, "AudioConfig.cfg")
    arp = installer["AppsAndFeaturesEntries"]
    check(installer["ProductCode"] == key and arp[0]["ProductCode"] == key,
          f"ProductCode is the uninstall key's name {key}")
    check(arp[0]["DisplayName"] == config_value(config, "Uninstall", "UninstallDisplayName") and
          arp[0]["Publisher"] == config_value(config, "Uninstall", "Publisher") and
          arp[0]["DisplayVersion"] == args.version,
          "AppsAndFeaturesEntries: the uninstall entry's DisplayName, Publisher, DisplayVersion")

    with zipfile.ZipFile(zip_path) as archive:
        packed = {info.filename: archive.read(info) for info in archive.infolist()}
    expected = {}
    for root, _, files in os.walk(args.dist):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as handle:
                expected[os.path.relpath(path, args.dist).replace(os.sep, "/")] = handle.read()
    check(packed == expected, f"the zip holds the distribution's {len(expected)} files, byte for byte")

    print(f"{len(failures)} failed check(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
