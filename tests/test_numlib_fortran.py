"""A Fortran program calls dcnvcor2, zcnvcor2 and dpssf13 by their plain names."""
import cmath
import subprocess

import pytest

from conftest import BUILD, STAGE

NUMLIB = STAGE / "lib" / "numlib"

PROGRAM = """\
program calls
  implicit none
  double precision :: x(2,2), y(3,3), z(4,4), work(64)
  complex(kind=8) :: cx(2,2), cy(3,3), cz(4,4), cwork(1)
  double precision :: cc(2,13,1), ch(2,1,13), wa(2,12)
  integer :: i, j
  character(len=1) :: method
  x = reshape([1d0, 2d0, 3d0, 4d0], [2, 2])
  y = reshape([(dble(i), i = 1, 9)], [3, 3])
  do i = 1, 2
    method = 'TD'(i:i)
    work(1) = 0d0
    z = -1d0
    call dcnvcor2('V', method, 'N', 'N', 'N', 'N', 2, 2, x, 2, 3, 3, 0, 0, y, 3, 4, 4, z, 4, work, 64)
    write(*, '(A, A, 16ES25.16)') 'D', method, z
  end do
  cx = reshape([(1d0, 1d0), (0d0, 2d0), (-1d0, 0d0), (0.5d0, -1d0)], [2, 2])
  cy = reshape([(dcmplx(dble(i), dble(-i)), i = 1, 9)], [3, 3])
  do i = 1, 2
    method = 'TD'(i:i)
    call zcnvcor2('r', method, 'N', 'N', 'N', 'S', 2, 2, cx, 2, 3, 3, 1, 0, cy, 3, 4, 4, cz, 4, cwork, 0)
    write(*, '(A, A, 32ES25.16)') 'Z', method, cz
  end do
  do j = 1, 13
    cc(1, j, 1) = dble(j)
    cc(2, j, 1) = -0.5d0 * j
  end do
  wa = 0d0
  call dpssf13(2, 1, cc, ch, wa(1,1), wa(1,2), wa(1,3), wa(1,4), wa(1,5), wa(1,6), wa(1,7), &
               wa(1,8), wa(1,9), wa(1,10), wa(1,11), wa(1,12))
  write(*, '(A, 26ES25.16)') 'F', ch
end program calls
"""


@pytest.fixture(scope="module")
def output(tmp_path_factory):
    d = tmp_path_factory.mktemp("fortran")
    (d / "calls.f90").write_text(PROGRAM)
    subprocess.run(["gfortran", "-o", str(d / "calls"), str(d / "calls.f90"),
                    *(str(NUMLIB / f"{n}.o") for n in ["dcnvcor2", "zcnvcor2", "dpssf13"]),
                    str(BUILD / "platform/numlib/libnumlib_platform.a"), "-lstdc++"], check=True)
    run = subprocess.run([str(d / "calls")], capture_output=True, text=True, check=True)
    lines = {}
    for line in run.stdout.splitlines():
        tag, *values = line.split()
        lines[tag] = [float(v) for v in values]
    return lines


def linear_convolution():
    x = [[1, 3], [2, 4]]                              # x[i][j], column-major fill
    y = [[1 + i + 3 * j for j in range(3)] for i in range(3)]
    z = [[0.0] * 4 for _ in range(4)]
    for i in range(4):
        for j in range(4):
            for o in range(2):
                for n in range(2):
                    if 0 <= i - o < 3 and 0 <= j - n < 3:
                        z[i][j] += x[o][n] * y[i - o][j - n]
    return [z[i][j] for j in range(4) for i in range(4)]


def circular_correlation():
    x = [[1 + 1j, -1], [2j, 0.5 - 1j]]
    y = [[complex(1 + i + 3 * j, -(1 + i + 3 * j)) for j in range(3)] for i in range(3)]
    M = N = 4

    def yp(a, b):   # one zero row above Y (PADY1 = 1)
        r, s = a - 1, b
        return y[r][s] if 0 <= r < 3 and 0 <= s < 3 else 0

    z = [[sum(x[o][n].conjugate() * yp((i + o) % M, (j + n) % N) for o in range(2) for n in range(2))
          for j in range(4)] for i in range(4)]
    out = []
    for j in range(4):
        for i in range(4):
            out += [z[i][j].real, z[i][j].imag]
    return out


@pytest.mark.parametrize("tag, expected, tol", [
    ("DT", linear_convolution(), 1e-12),
    ("DD", linear_convolution(), 0.0),
    ("ZT", circular_correlation(), 1e-12),
    ("ZD", circular_correlation(), 0.0),
])
def test_convolution_results(output, tag, expected, tol):
    assert output[tag] == pytest.approx(expected, abs=tol * 100)


def test_radix13_pass(output):
    c = [complex(j, -0.5 * j) for j in range(1, 14)]
    want = []
    for m in range(13):
        x = sum(c[j] * cmath.exp(-2j * cmath.pi * j * m / 13) for j in range(13))
        want += [x.real, x.imag]
    assert output["F"] == pytest.approx(want, abs=1e-12)
