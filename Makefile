# SPDX-License-Identifier: GPL-3.0-or-later
# make run               builds and starts Corvina (PROGRAM=quillon: Quillon)
# make test              builds with the sanitizers and runs every test headless
# make screenshots       takes the README's pictures of the main windows under Xvfb
# make benchmark         measures how fast the virtual bench runs
# make fuzz              runs each fuzz target for FUZZ_SECONDS (60), growing its corpus
# make package           builds the Debian package in build/package (Release, no tests) and lints it
# Each installs the Debian packages it needs first, when they are missing.

PROGRAM ?= corvina
JOBS ?= $(shell nproc)
RUN_DIR := build/run
TEST_DIR := build/test

BUILD_PACKAGES := cmake make g++ qt6-base-dev fonts-liberation
# The install test checks the MIME types (shared-mime-info) and the application xdg-mime (xdg-utils)
# opens them with, and lints the package it builds from the tree (lintian; cpack reads the programs'
# libraries with dpkg-dev's dpkg-shlibdeps and file); the manual pages' test lints them with mandoc.
# The file format tests read and write files made by a real tool, srec_cat (srecord).
# The windows' tests in a real X session run under Xvfb, driven by xdotool; a window manager's
# close box is sent with Xlib (libx11-dev).
TEST_PACKAGES := $(BUILD_PACKAGES) libgtest-dev libgmock-dev desktop-file-utils shared-mime-info lintian dpkg-dev file mandoc \
  xvfb xdotool libx11-dev xdg-utils srecord
SCREENSHOT_PACKAGES := $(BUILD_PACKAGES) xvfb xdotool imagemagick
BENCHMARK_PACKAGES := $(BUILD_PACKAGES) libbenchmark-dev
BENCHMARK_DIR := build/benchmark
FUZZ_PACKAGES := cmake make clang libclang-rt-14-dev
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
# dpkg-shlibdeps (dpkg-dev) finds the libraries the package depends on; it reads the programs with file.
# lintian checks the package against Debian's policy: an error or a warning fails the
# build; the pedantic and informational tags are shown too.
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file lintian
PACKAGE_DIR := build/package
# Debian's build flags (dpkg-dev), with every hardening feature: fortified functions, the
# stack protector, relocations read-only and bound at the start; source paths relative.
PACKAGE_FLAG := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

# Installs the packages given that are not installed yet; as root with apt-get,
# otherwise it prints the line to run and stops.
define need-packages
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" -eq 0 ]; then \
	    echo "Installing Debian packages:$$missing"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q$$missing; \
	  else \
	    echo "These Debian packages are missing. Install them, then run make again:"; \
	    echo "  sudo apt-get install$$missing"; \
	    exit 1; \
	  fi; \
	fi
endef

.PHONY: run test build screenshots benchmark fuzz package clean

# Without a board at hand, the program runs on the virtual bench.
run: build
	./$(RUN_DIR)/programs/$(PROGRAM)-sim

build:
	$(call need-packages,$(BUILD_PACKAGES))
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RUN_DIR) -j $(JOBS)

test:
	$(call need-packages,$(TEST_PACKAGES))
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DCQ_TESTS=ON -DCQ_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshots: build
	$(call need-packages,$(SCREENSHOT_PACKAGES))
	tools/screenshot.sh $(RUN_DIR) docs

benchmark:
	$(call need-packages,$(BENCHMARK_PACKAGES))
	cmake -S . -B $(BENCHMARK_DIR) -DCMAKE_BUILD_TYPE=Release -DCQ_BENCHMARK=ON
	cmake --build $(BENCHMARK_DIR) -j $(JOBS) --target bench_speed
	$(BENCHMARK_DIR)/bench/bench_speed

fuzz:
	$(call need-packages,$(FUZZ_PACKAGES))
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCQ_FUZZ=ON -DCQ_SANITIZE=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	$(FUZZ_DIR)/fuzz/hex_reader_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 fuzz/corpus/hex
	$(FUZZ_DIR)/fuzz/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=300 fuzz/corpus/settings
	$(FUZZ_DIR)/fuzz/command_line_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=512 fuzz/corpus/command_line
	$(FUZZ_DIR)/fuzz/image_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=70000 fuzz/corpus/image
	$(FUZZ_DIR)/fuzz/chip_files_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=40000 fuzz/corpus/chip_files

package:
	$(call need-packages,$(PACKAGE_PACKAGES))
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DCQ_TESTS=OFF -DCQ_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$($(PACKAGE_FLAG) CPPFLAGS) $$($(PACKAGE_FLAG) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(PACKAGE_FLAG) LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	@ls -l $(PACKAGE_DIR)/*.deb
	lintian --pedantic --display-info --fail-on error,warning $(PACKAGE_DIR)/*.deb

clean:
	rm -rf build
