#!/usr/bin/env python3
"""Checks a program we ship for Windows as Windows will load it: the machine
it is for, the subsystem and its version (Windows 7's, 6.1), only Windows'
known DLLs imported, its size, its version resource and its manifest (asking
for no elevation, naming Windows 7 to 11, without Common Controls 6, whose
themed look the windows do not have).

setup: the setup program, a window program (no console) of at most 512 KiB,
with its icon, and a manifest that also declares it aware of the screen
density.
tool: the publisher's tool naltep.exe, a console program of at most 1 MiB.

Usage: check_program_file.py FILE MACHINE setup|tool   (MACHINE: i386 or x86-64)
"""
import struct
import sys

MACHINES = {"i386": 0x14C, "x86-64": 0x8664}
# What may be imported at load time: Windows' known DLLs only, which Windows
# takes from its system folder whatever lies beside the program (oleaut32
# for screen readers' texts; msvcrt, the C runtime every Windows has). Any
# other DLL (mpr, oleacc) is loaded from the system folder at run time.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "msvcrt.dll",
               "advapi32.dll", "oleaut32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
# The oldest Windows whose functions the programs import: 7.
SUBSYSTEM_VERSION = (6, 1)
# The manifest's compatibility entries: Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = ["35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"]
# What each program is: its subsystem (2 window program, 3 console) and its
# largest size in bytes.
KINDS = {"setup": ("a window program", 2, 512 * 1024),
         "tool": ("a console program", 3, 1024 * 1024)}


class Image:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise SystemExit("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directory = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raw))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise SystemExit(f"address {rva:#x} in no section")

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        rva, _ = self.directory[1]
        names = []
        entry = self.offset(rva)
        while True:
            fields = struct.unpack_from("<IIIII", self.data, entry)
            if fields == (0, 0, 0, 0, 0):
                return names
            names.append(self.string(fields[3]).lower())
            entry += 20

    def resources(self):
        """{type: [data of each resource of that type]}"""
        rva, _ = self.directory[2]
        if rva == 0:
            return {}
        base = self.offset(rva)

        def entries(table):
            named, ids = struct.unpack_from("<HH", self.data, table + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, table + 16 + 8 * i)

        found = {}
        for kind, types in entries(base):
            for _, names in entries(base + (types & 0x7FFFFFFF)):
                for _, leaf in entries(base + (names & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.setdefault(kind, []).append(self.data[start:start + size])
        return found


def resource_failures(image, kind):
    """What the program's resources lack."""
    failures = []
    resources = image.resources()
    if kind == "setup":
        icons = resources.get(RT_ICON, [])
        # An icon image: its BITMAPINFOHEADER says 32 x 64 (colours and mask), 4 bits a pixel.
        if not any(struct.unpack_from("<IiiHH", icon) == (40, 32, 64, 1, 4) for icon in icons):
            failures.append("no 32 x 32 16-colour icon")
        if RT_GROUP_ICON not in resources:
            failures.append("no icon group")
    if not any("NAL TEP".encode("utf-16-le") in version for version in resources.get(RT_VERSION, [])):
        failures.append("no version resource naming the product")
    manifests = b"".join(resources.get(RT_MANIFEST, []))
    needed = [b'level="asInvoker"'] + [f'<supportedOS Id="{{{os}}}"/>'.encode() for os in SUPPORTED_OS]
    if kind == "setup":
        needed.append(b">true</dpiAware>")
    for text in needed:
        if text not in manifests:
            failures.append("the manifest lacks " + text.decode())
    if b"Microsoft.Windows.Common-Controls" in manifests:
        failures.append("the manifest asks for Common Controls 6")
    return failures


def main():
    path, machine, kind = sys.argv[1], sys.argv[2], sys.argv[3]
    described, subsystem, largest = KINDS[kind]
    with open(path, "rb") as program:
        data = program.read()
    image = Image(data)
    failures = []
    if image.machine != MACHINES[machine]:
        failures.append(f"machine {image.machine:#x}, not {machine}")
    if machine == "i386" and image.magic != 0x10B:
        failures.append("not PE32")
    if image.subsystem != subsystem:
        failures.append(f"subsystem {image.subsystem}, not {described} ({subsystem})")
    if image.subsystem_version != SUBSYSTEM_VERSION:
        failures.append("subsystem version %d.%d, not %d.%d"
                        % (image.subsystem_version + SUBSYSTEM_VERSION))
    if len(data) > largest:
        failures.append(f"{len(data)} bytes, more than {largest // 1024} KiB")
    foreign = [dll for dll in image.imports() if dll not in SYSTEM_DLLS]
    if foreign:
        failures.append("imports DLLs that are not among Windows' known DLLs: "
                        + ", ".join(foreign))
    failures += resource_failures(image, kind)
    for failure in failures:
        print(f"{path}: {failure}")
    if not failures:
        windows = "%d.%d" % SUBSYSTEM_VERSION
        print(f"{path}: {machine}, {described} for Windows {windows}, {len(data)} bytes, imports "
              + ", ".join(image.imports()))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
