# For those who type make: the same two ways in as ./dev.
.PHONY: run test clean

run:
	./dev run

test:
	./dev test

clean:
	rm -rf build
