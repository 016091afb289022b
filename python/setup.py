"""Builds the sequora module from the engine's own sources.

The engine is compiled here from the files of the engine's part of engine-sources.txt, the list
the project's CMake build and the R package read too (for this system the files that are for
it), so the module and sequora-score are the same code: the folders beside this one in a
checkout of the project, or the copy of them (and of the list) in engine/ that an sdist carries
(`./run.sh python-sdist` makes it from the checkout; the repository keeps no second copy). The
package's metadata is pyproject.toml's [project] table; its version is the project's.
"""

import os
import re
import sys
import sysconfig
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent
# An sdist's own copy of the engine, else the checkout's.
IN_SDIST = (HERE / "engine" / "api" / "Scoring.h").is_file()
ROOT = HERE / "engine" if IN_SDIST else HERE.parent
SOURCE_LIST = ROOT / "engine-sources.txt"
SYSTEM = "windows" if sys.platform == "win32" else "posix"


def project_version():
    # The sdist keeps the project's CMakeLists.txt in engine/ for this line alone.
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(\s*Sequora\s+VERSION\s+([0-9.]+)", text).group(1)


def engine_sources():
    """The [engine] section's files for this system, as absolute paths (the objects then go
    under the build folder, not beside the sources)."""
    if not SOURCE_LIST.is_file() or not (ROOT / "api" / "Scoring.h").is_file():
        sys.exit(
            "setup.py: the engine's sources are neither beside python/ nor in engine/: build "
            "the module from a checkout of the Sequora project or from its sdist"
        )
    sources, part = [], None
    for line in SOURCE_LIST.read_text(encoding="utf-8").splitlines():
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0].startswith("["):
            part = words[0]
        elif part == "[engine]" and (len(words) == 1 or words[1] == SYSTEM):
            sources.append(str(ROOT / words[0]))
    return sources


def engine_headers():
    # A changed header makes the module build again (setuptools compares the times of these).
    folders = sorted({Path(source).relative_to(ROOT).parts[0] for source in engine_sources()})
    return [str(h) for folder in folders for h in sorted((ROOT / folder).rglob("*.h"))]


# The stored float bits of the scores are compared with sequora-score: no fused multiply-add may
# merge two roundings (the CMake build compiles the measures so too). -O3 as its release build.
compile_args = [] if sys.platform == "win32" else ["-ffp-contract=off", "-O3"]
# GCC 12 takes the undefined vectors inside its own AVX-512 intrinsics (the regularity index's
# kernel) for uninitialised values; the CMake build leaves these warnings out for that file, and
# setuptools knows no options per file.
compiler = os.environ.get("CXX") or sysconfig.get_config_var("CXX") or ""
if "gcc" in compiler or "g++" in compiler:
    compile_args += ["-Wno-maybe-uninitialized", "-Wno-uninitialized"]

# Up to six compilers at a time unless SEQUORA_BUILD_JOBS says otherwise.
ParallelCompile("SEQUORA_BUILD_JOBS", default=min(6, os.cpu_count() or 1)).install()

# The build's own files go under the project's build/ folder, not into the sources (an sdist's
# under its own folder, which pip unpacks into a temporary one).
default_base = HERE / "build" if IN_SDIST else ROOT / "build" / "python" / "setuptools"
build_base = os.environ.get("SEQUORA_PYTHON_BUILD", str(default_base))
os.makedirs(build_base, exist_ok=True)

setup(
    version=project_version(),
    packages=["sequora"],
    package_data={"sequora": ["__init__.pyi", "py.typed"]},
    # Only those files: a manifest of the data would list the engine's sources, given by their
    # absolute paths, which setuptools refuses there.
    include_package_data=False,
    ext_modules=[
        Pybind11Extension(
            "sequora._sequora",
            ["src/module.cpp"] + engine_sources(),
            include_dirs=[str(ROOT)],
            depends=engine_headers(),
            cxx_std=20,
            extra_compile_args=compile_args,
            define_macros=[("SEQUORA_VERSION", f'"{project_version()}"')],
        )
    ],
    cmdclass={"build_ext": build_ext},
    options={"build": {"build_base": build_base}, "egg_info": {"egg_base": build_base}},
    zip_safe=False,
)
