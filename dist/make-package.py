#!/usr/bin/env python3
"""Packs a ready distribution for deployment: a zip of the folder, as it is shipped, and a winget
manifest for it (schema 1.10.0: the version, installer and defaultLocale files).

    make-package.py --dist <folder> --out <folder> --version <a.b.c.d> --package-id <Id.Name>
                    --publisher <name> --url <download URL of the zip> --source <source tree>

The entry in the list of installed programs (its key name, display name and publisher) is read
from what the setup writes: the key from base/product_names.h, the names from the distribution's
AudioConfig.cfg. The zip's entries are sorted and carry one fixed time, so that the same
distribution gives the same bytes and the same InstallerSha256.
"""
import argparse
import hashlib
import os
import re
import sys
import zipfile

MANIFEST_VERSION = "1.10.0"
LOCALE = "en-US"
# Every exit code of the setup but 0 (base/exit_codes.h), with the winget response that fits it
# best. 1603 (a step failed, everything undone) and 1620 (a damaged distribution) are failures a
# person has to look at; 206 (the setup's path is too long) is refused before anything happens.
RETURN_RESPONSES = [
    (3010, "rebootRequiredToFinish"),
    (1641, "rebootInitiated"),
    (1602, "cancelledByUser"),
    (1603, "contactSupport"),
    (1618, "installInProgress"),
    (1620, "contactSupport"),
    (2404, "packageInUse"),
    (1638, "downgrade"),
    (87, "invalidParameter"),
    (206, "invalidParameter"),
]
FIXED_TIME = (2000, 1, 1, 0, 0, 0)


def fail(message):
    sys.exit("make-package.py: " + message)


def config_value(config_path, section, key):
    """One value of an INI file, as the profile API reads it (ANSI or UTF-16 with its mark)."""
    with open(config_path, "rb") as handle:
        raw = handle.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("cp1252")
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1].strip().lower()
        elif current == section.lower() and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().lower() == key.lower():
                return value.strip()
    fail(f"{config_path}: no [{section}] {key}")


def product_code(source):
    path = os.path.join(source, "base", "product_names.h")
    with open(path, encoding="utf-8") as handle:
        match = re.search(r'kUninstallKeyPath\s*=\s*L"[^"]*\\\\Uninstall\\\\([^"]+)"', handle.read(),
                          re.S)
    if not match:
        fail(f"{path}: no kUninstallKeyPath")
    return match.group(1)


def write_zip(dist, zip_path):
    files = []
    for folder, _, names in os.walk(dist):
        for name in names:
            files.append(os.path.relpath(os.path.join(folder, name), dist))
    with zipfile.ZipFile(zip_path + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for relative in sorted(files, key=lambda path: path.replace(os.sep, "/").lower()):
            entry = zipfile.ZipInfo(relative.replace(os.sep, "/"), FIXED_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            with open(os.path.join(dist, relative), "rb") as handle:
                archive.writestr(entry, handle.read())
    os.replace(zip_path + ".part", zip_path)
    digest = hashlib.sha256()
    with open(zip_path, "rb") as handle:
        for block in iter(lambda: handle.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def quoted(text):
    """A YAML double-quoted scalar."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_manifest(path, manifest_type, lines):
    """One manifest file: the lines, then its type and the schema version."""
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest."
                     f"{manifest_type}.{MANIFEST_VERSION}.schema.json\n")
        handle.write("\n".join(lines + [f"ManifestType: {manifest_type}",
                                         f"ManifestVersion: {MANIFEST_VERSION}"]) + "\n")


def main():
    parser = argparse.ArgumentParser()
    for option in ("dist", "out", "version", "package-id", "publisher", "url", "source"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dist, "Setup.exe")):
        fail(f"{args.dist}: no Setup.exe")
    if not re.fullmatch(r"https?://.+", args.url, re.I):
        fail(f"the download URL must be http or https: {args.url}")
    config = os.path.join(args.dist, "AudioConfig.cfg")
    display_name = config_value(config, "Uninstall", "UninstallDisplayName")
    arp_publisher = config_value(config, "Uninstall", "Publisher")
    code = product_code(args.source)

    os.makedirs(args.out, exist_ok=True)
    zip_name = f"NVQ73xxSetup-{args.version}.zip"
    sha256 = write_zip(args.dist, os.path.join(args.out, zip_name))
    manifests = os.path.join(args.out, "manifests")
    os.makedirs(manifests, exist_ok=True)
    head = [f"PackageIdentifier: {args.package_id}", f"PackageVersion: {args.version}"]
    write_manifest(os.path.join(manifests, f"{args.package_id}.yaml"), "version",
                   head + [f"DefaultLocale: {LOCALE}"])

    installer = head + [
        "InstallerType: zip",
        "NestedInstallerType: exe",
        "NestedInstallerFiles:",
        "  - RelativeFilePath: Setup.exe",
        "Scope: machine",
        "ElevationRequirement: elevatesSelf",
        "InstallModes:",
        "  - interactive",
        "  - silent",
        "InstallerSwitches:",
        "  Silent: /S",
        "  SilentWithProgress: /S",
        '  Log: /LOG="<LOGPATH>"',
        "ExpectedReturnCodes:",
    ]
    for number, response in RETURN_RESPONSES:
        installer += [f"  - InstallerReturnCode: {number}", f"    ReturnResponse: {response}"]
    installer += [
        "UpgradeBehavior: install",
        f"ProductCode: {quoted(code)}",
        "AppsAndFeaturesEntries:",
        f"  - DisplayName: {quoted(display_name)}",
        f"    Publisher: {quoted(arp_publisher)}",
        f"    DisplayVersion: {quoted(args.version)}",
        f"    ProductCode: {quoted(code)}",
        "Installers:",
        "  - Architecture: x86",
        f"    InstallerUrl: {quoted(args.url)}",
        f"    InstallerSha256: {sha256}",
    ]
    write_manifest(os.path.join(manifests, f"{args.package_id}.installer.yaml"), "installer",
                   installer)

    write_manifest(os.path.join(manifests, f"{args.package_id}.locale.{LOCALE}.yaml"),
                   "defaultLocale", head + [
        f"PackageLocale: {LOCALE}",
        f"Publisher: {quoted(args.publisher)}",
        f"PackageName: {quoted(display_name)}",
        "License: Proprietary",
        f"ShortDescription: {quoted('Driver, service and applications of the ' + display_name)}",
    ])
    print(f"{zip_name}: SHA-256 {sha256}; manifests in {manifests}")


if __name__ == "__main__":
    main()
