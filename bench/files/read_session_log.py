#!/usr/bin/env python3
"""Reads a session log with the standard csv module and converts the same fields as the tuner's
reader (point number, learning mark, throttle, ignition angle, speed, coefficient, injection
time, air per cycle, knock flag). Prints the sample count and the seconds the work took."""
import csv
import sys
import time

INTEGER = {"Номер режимной точки", "Дросельная заслонка", "Обороты двигателя"}
BOOLEAN = {"Обучение", "Обнаружение детонации"}


def convert(caption):
    if caption in INTEGER:
        return int
    if caption in BOOLEAN:
        return lambda text: text == "1"
    return lambda text: float(text.replace(",", "."))


def main(path):
    start = time.perf_counter()
    samples = []
    rejected = 0
    with open(path, newline="", encoding="cp1251") as f:
        rows = csv.reader(f)
        header = next(rows)
        converters = [convert(c) for c in header]
        count = len(converters)
        for row in rows:
            if len(row) < count:
                rejected += 1
                continue
            try:
                samples.append(tuple(conv(row[i]) for i, conv in enumerate(converters)))
            except ValueError:
                rejected += 1
    elapsed = time.perf_counter() - start
    print(len(samples), rejected, f"{elapsed:.6f}")


if __name__ == "__main__":
    main(sys.argv[1])
