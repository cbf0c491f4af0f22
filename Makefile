# The two ways in: `make run` starts the hub, `make test` builds and runs every test.
.PHONY: run test bootstrap clean

bootstrap:
	@scripts/bootstrap

run: bootstrap
	cmake --preset release
	cmake --build --preset release
	scripts/run-hub build/release/hub/zuvo_hub_windows

test: bootstrap
	cmake --preset test
	cmake --build --preset test
	ctest --preset test

clean:
	rm -rf build
