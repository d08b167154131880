#!/usr/bin/env bash
# Checks what can be checked here of the whole program's Windows recipe,
# which needs a Windows machine to run: the vcpkg manifest is JSON with the
# dependencies the build finds, the CI workflow is YAML with its steps, the
# MSVC preset builds a program without a built-in forum, and CMake reads the
# MSVC presets (their configure step needs the Visual Studio generator, which
# exists only on Windows).
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import json, sys, yaml
manifest = json.load(open("vcpkg.json"))
names = {d if isinstance(d, str) else d["name"] for d in manifest["dependencies"]}
missing = {"qtbase", "qtwebengine", "curl", "sqlite3", "gtest"} - names
if missing:
    sys.exit(f"vcpkg.json lacks {sorted(missing)}")
curl = next(d for d in manifest["dependencies"] if not isinstance(d, str) and d["name"] == "curl")
if "schannel" not in curl.get("features", []):
    sys.exit("vcpkg.json: curl without schannel")
flow = yaml.safe_load(open(".github/workflows/windows.yml"))
steps = " ".join(str(s.get("run", "")) for s in flow["jobs"]["build"]["steps"])
for needed in ("cmake --preset windows-msvc", "cmake --build --preset windows-msvc", "ctest --preset windows-msvc",
               "cpack --preset windows-msvc"):
    if needed not in steps:
        sys.exit(f"the workflow does not run: {needed}")
if "vantrel-cli.exe" not in steps or "--version" not in steps:
    sys.exit("the workflow does not start the console program")
if not flow["jobs"]["build"]["runs-on"].startswith("windows"):
    sys.exit("the workflow does not run on Windows")
presets = json.load(open("CMakePresets.json"))
for kind in ("configurePresets", "buildPresets", "testPresets", "packagePresets"):
    if not any(p["name"] == "windows-msvc" for p in presets.get(kind, [])):
        sys.exit(f"CMakePresets.json: no windows-msvc in {kind}")
# The installer's program has no built-in forum: it asks for the address at first start.
msvc = next(p for p in presets["configurePresets"] if p["name"] == "windows-msvc")
base = msvc.get("cacheVariables", {}).get("VANTREL_FORUM_BASE")
if isinstance(base, dict):
    base = base.get("value")
if base != "":
    sys.exit(f"CMakePresets.json: windows-msvc sets VANTREL_FORUM_BASE to {base!r}, not to the empty string")
# The console program is built as one (no WIN32_EXECUTABLE) and installed beside the window's.
cli = open("src/cli/CMakeLists.txt").read()
if "WIN32_EXECUTABLE" in cli or "install(TARGETS vantrel-cli RUNTIME DESTINATION bin)" not in cli:
    sys.exit("src/cli/CMakeLists.txt: vantrel-cli is not a console program installed in bin")
print("windows recipe: vcpkg.json, the workflow and the presets read as they should; no built-in forum; "
      "vantrel-cli.exe as a console program")
PY
# CMake itself reads every preset, those it cannot use here included.
cmake --list-presets=build | grep -q '"windows-msvc"'
cmake --list-presets=package | grep -q '"windows-msvc"'
