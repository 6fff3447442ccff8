"""The Python package cvb: its Python files from python/cvb, its extension
module cvb._cvb built by the project's CMake build (target cvb_python),
with the interpreter that runs this build. The version is the project's
one, read from the project() line of CMakeLists.txt. pyproject.toml holds
the rest of the package's description.

CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: every core);
CVB_CMAKE_ARGS adds options to the CMake configuration.
"""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    m = re.search(r"^project\(cvb VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text, re.M)
    if not m:
        raise RuntimeError("CMakeLists.txt: no project(cvb VERSION X.Y.Z) line")
    return m.group(1)


class CMakeExtension(Extension):
    """An extension that CMake builds: no sources of its own here."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                     "-DCVB_BUILD_TESTS=OFF", "-DCVB_BUILD_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable]
        configure += shlex.split(os.environ.get("CVB_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", ext.target, "-j", jobs], check=True)
        name = ext.name.split(".")[-1]
        built = sorted((build / "python" / "cvb").glob(name + ".*.so")) or sorted(
            (build / "python" / "cvb").glob(name + "*.so"))
        if not built:
            raise RuntimeError("the CMake build made no %s module in %s" % (name, build / "python" / "cvb"))
        dest = pathlib.Path(self.get_ext_fullpath(ext.name))
        dest.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built[0], dest)


# Beside the CMake build folders, never inside one.
(ROOT / "build-python").mkdir(exist_ok=True)

setup(
    version=project_version(),
    packages=["cvb"],
    package_dir={"cvb": "python/cvb"},
    package_data={"cvb": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("cvb._cvb", "cvb_python")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
    zip_safe=False,
)
