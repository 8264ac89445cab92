#!/usr/bin/env python3
"""The layout check on small trees made for each case: it must see each kind of fault, and
only faults. Each tree holds the project's own CMakeLists.txt files, so that the check's
table agrees with their link lines unless a case changes one; a case about the tests' link
lines writes the build.ninja of a build beside it."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE))
import check_layout  # noqa: E402


class LayoutCheck(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix='layout-'))
        self.addCleanup(shutil.rmtree, self.root)
        for folder in check_layout.PRODUCT:
            (self.root / folder).mkdir()
            shutil.copy(ROOT / folder / 'CMakeLists.txt', self.root / folder / 'CMakeLists.txt')

    def write(self, path, *includes):
        lines = ['#pragma once'] if path.endswith('.h') else []
        lines += [f'#include "{i}"' for i in includes]
        (self.root / path).parent.mkdir(parents=True, exist_ok=True)
        (self.root / path).write_text('\n'.join(lines + ['', 'int x;', '']))

    def link(self, target, *libraries):
        """A test executable's link block in build/build.ninja, as CMake's Ninja generator
        writes it."""
        build = self.root / 'build'
        build.mkdir(exist_ok=True)
        with open(build / 'build.ninja', 'a') as f:
            f.write('# ' + '=' * 77 + '\n'
                    f'# Link build statements for EXECUTABLE target {target}\n\n\n'
                    '#############################################\n'
                    f'# Link the executable tests/{target}\n\n'
                    f'build tests/{target}: CXX_EXECUTABLE_LINKER__{target}_RelWithDebInfo '
                    f'tests/CMakeFiles/{target}.dir/test.cpp.o | {" ".join(libraries)}\n'
                    '  FLAGS = -O2 -g -DNDEBUG\n'
                    f'  LINK_LIBRARIES = {"  ".join(libraries)}\n'
                    f'  OBJECT_DIR = tests/CMakeFiles/{target}.dir\n\n')

    def problems(self, **options):
        options.setdefault('known_cycles', [])
        problems, _ = check_layout.check(self.root, **options)
        return ['{}:{}: {}'.format(*p) for p in problems]

    def assertOneProblem(self, *parts, **options):
        problems = self.problems(**options)
        self.assertEqual(len(problems), 1, problems)
        for part in parts:
            self.assertIn(part, problems[0])

    def test_includes_along_the_layers_are_no_problem(self):
        self.write('core/Paths.h')
        self.write('core/Paths.cpp', 'core/Paths.h')
        self.write('content/MenuFile.h', 'core/Paths.h')
        self.write('content/MenuFile.cpp', 'content/MenuFile.h', 'core/Paths.h', 'ui_Menu.h')
        self.write('forms/Unit2.cpp', 'forms/Unit2.h', 'core/Paths.h', 'content/MenuFile.h')
        self.write('forms/Unit2.h')
        self.write('author/Pack.cpp', 'author/Pack.h', 'audio/MediaPlayer.h')
        self.write('author/Pack.h')
        self.write('audio/MediaPlayer.h', 'core/Paths.h')
        self.assertEqual(self.problems(), [])

    def test_two_units_including_each_other(self):
        self.write('audio/MediaPlayer.h')
        self.write('audio/MediaPlayer.cpp', 'audio/MediaPlayer.h', 'audio/MidiSynth.h')
        self.write('audio/MidiSynth.h')
        self.write('audio/MidiSynth.cpp', 'audio/MidiSynth.h', 'audio/MediaPlayer.h')
        self.assertOneProblem('include cycle: audio/MediaPlayer -> audio/MidiSynth -> audio/MediaPlayer',
                              'audio/MediaPlayer.cpp:2 includes audio/MidiSynth.h',
                              'audio/MidiSynth.cpp:2 includes audio/MediaPlayer.h')

    def test_a_plain_name_is_the_same_folder(self):
        self.write('skin/Graphics.h', 'RoundRect.h')
        self.write('skin/RoundRect.h')
        self.write('skin/RoundRect.cpp', 'RoundRect.h', 'Graphics.h')
        self.assertOneProblem('include cycle', 'skin/Graphics', 'skin/RoundRect')

    def test_a_longer_cycle_is_shown_whole(self):
        self.write('desktop/Application.h', 'desktop/Services.h')
        self.write('desktop/Services.h')
        self.write('desktop/Services.cpp', 'desktop/Services.h', 'desktop/Shell.h')
        self.write('desktop/Shell.h')
        self.write('desktop/Shell.cpp', 'desktop/Shell.h', 'desktop/Application.h')
        self.assertOneProblem('desktop/Application -> desktop/Services -> desktop/Shell -> desktop/Application')

    def test_a_source_named_after_a_header_is_that_unit(self):
        # Unit1Load.cpp is part of Unit1: its include of Other closes a cycle with Other.cpp.
        self.write('app/Unit1.h')
        self.write('app/Unit1.cpp', 'app/Unit1.h')
        self.write('app/Unit1Load.cpp', 'app/Other.h', 'app/Unit1.h')
        self.write('app/Other.h')
        self.write('app/Other.cpp', 'app/Other.h', 'app/Unit1.h')
        self.assertOneProblem('app/Other', 'app/Unit1', 'app/Unit1Load.cpp:1 includes app/Other.h')

    def test_the_longest_header_name_owns_a_source(self):
        # DiscCheckMenu.cpp belongs to DiscCheck, not to the shorter Disc.
        self.write('author/Disc.h')
        self.write('author/Disc.cpp', 'author/Disc.h', 'author/DiscCheck.h')
        self.write('author/DiscCheck.h')
        self.write('author/DiscCheck.cpp', 'author/DiscCheck.h')
        self.write('author/DiscCheckMenu.cpp', 'author/DiscCheck.h', 'author/Disc.h')
        self.assertOneProblem('author/Disc -> author/DiscCheck -> author/Disc',
                              'author/DiscCheckMenu.cpp:2 includes author/Disc.h')

    def test_a_source_named_after_no_header_is_the_unit_it_implements(self):
        # Kopiuj.cpp implements Unit1.h (its first include of the folder).
        self.write('app/Unit1.h')
        self.write('app/Kopiuj.cpp', 'forms/U_Folder.h', 'app/Unit1.h', 'app/Copy.h')
        self.write('app/Copy.h')
        self.write('app/Copy.cpp', 'app/Copy.h', 'app/Unit1.h')
        self.write('forms/U_Folder.h')
        self.assertOneProblem('include cycle', 'app/Copy', 'app/Unit1',
                              'app/Kopiuj.cpp:3 includes app/Copy.h')

    def test_a_private_header_is_its_unit(self):
        self.write('system/FolderCopy.h')
        self.write('system/FolderCopy_p.h', 'system/FolderEntries.h')
        self.write('system/FolderCopy.cpp', 'system/FolderCopy_p.h')
        self.write('system/FolderEntries.h')
        self.write('system/FolderEntries.cpp', 'system/FolderEntries.h', 'system/FolderCopy.h')
        self.assertOneProblem('system/FolderCopy -> system/FolderEntries -> system/FolderCopy',
                              'system/FolderCopy_p.h:2 includes system/FolderEntries.h')

    def test_a_unit_may_include_itself_in_any_order(self):
        # A header without a source of its own, named after the unit, is part of it.
        self.write('author/Pack.h')
        self.write('author/Packer.h', 'author/Pack.h')
        self.write('author/Pack.cpp', 'author/Packer.h')
        self.write('author/PackDesktop.cpp', 'author/Packer.h')
        self.write('author/Sources.h')
        self.write('author/SourceBuild.cpp', 'author/Sources.h', 'author/Pack.h')
        self.assertEqual(self.problems(), [])

    def test_a_lower_folder_including_a_higher_one(self):
        self.write('core/Paths.cpp', 'content/Ansi.h')
        self.write('content/Ansi.h')
        self.assertOneProblem('core/Paths.cpp:1', 'core/ may not use content/')

    def test_a_folder_including_one_it_does_not_link(self):
        self.write('audio/MusicFile.cpp', 'pictures/Jpeg.h')
        self.write('pictures/Jpeg.h')
        self.assertOneProblem('audio/MusicFile.cpp:1', 'audio/ may not use pictures/')

    def test_a_cycle_across_folders_is_both_faults(self):
        self.write('content/Ansi.h', 'core/SysUtils.h')
        self.write('core/SysUtils.h')
        self.write('core/SysUtils.cpp', 'core/SysUtils.h', 'content/Ansi.h')
        problems = self.problems()
        self.assertEqual(len(problems), 2, problems)
        self.assertTrue(any('core/ may not use content/' in p for p in problems), problems)
        self.assertTrue(any('content/Ansi -> core/SysUtils -> content/Ansi' in p for p in problems), problems)

    def test_the_authors_tool_without_the_user_interface(self):
        for folder, header in (('desktop', 'Application'), ('controls', 'BatonG'), ('forms', 'Unit2'),
                               ('app', 'Unit1')):
            with self.subTest(folder=folder):
                self.write(f'{folder}/{header}.h')
                self.write('author/DiscTool.cpp', f'{folder}/{header}.h')
                self.assertOneProblem('author/DiscTool.cpp:1', f'author/ may not use {folder}/')

    def test_the_table_may_not_give_the_authors_tool_the_desktop(self):
        table = {k: set(v) for k, v in check_layout.MAY_USE.items()}
        table['author'].add('desktop')
        problems = self.problems(may_use=table)
        self.assertTrue(any("the disc author's tool must not use desktop/" in p for p in problems), problems)

    def test_a_link_added_without_the_table(self):
        with open(self.root / 'author' / 'CMakeLists.txt', 'a') as f:
            f.write('target_link_libraries(vornelle_author PRIVATE vornelle_desktop)\n')
        self.assertOneProblem('author/CMakeLists.txt', 'author links', 'desktop')

    def test_a_link_removed_without_the_table(self):
        path = self.root / 'audio' / 'CMakeLists.txt'
        text = path.read_text()
        self.assertIn(' vornelle_stream', text)
        path.write_text(text.replace(' vornelle_stream', ''))
        self.assertOneProblem('audio/CMakeLists.txt', 'audio links core, but')

    def test_what_a_link_passes_on(self):
        # forms links desktop, which passes core on (PUBLIC); audio links stream PRIVATE,
        # which passes nothing of audio's on to author.
        links = check_layout.usable(check_layout.read_links(self.root))
        self.assertIn('core', links['forms'])
        self.assertNotIn('stream', links['author'])
        self.assertEqual(links['core'], set())

    def test_a_known_cycle_is_allowed_exactly(self):
        self.write('pictures/Picture.h')
        self.write('pictures/Picture.cpp', 'pictures/Picture.h', 'pictures/PicturesAhead.h')
        self.write('pictures/PicturesAhead.h')
        self.write('pictures/PicturesAhead.cpp', 'pictures/PicturesAhead.h', 'pictures/Picture.h')
        known = [{'pictures/Picture', 'pictures/PicturesAhead'}]
        self.assertEqual(self.problems(known_cycles=known), [])
        # A third unit joining it makes another cycle, which is not the known one.
        self.write('pictures/Jpeg.h', 'pictures/Picture.h')
        self.write('pictures/PicturesAhead.cpp', 'pictures/PicturesAhead.h', 'pictures/Picture.h',
                   'pictures/Jpeg.h')
        self.assertOneProblem('include cycle', 'pictures/Jpeg', known_cycles=known)

    def test_a_known_cycle_that_is_gone_is_noted(self):
        self.write('pictures/Picture.h')
        _, notes = check_layout.check(self.root, known_cycles=[{'pictures/Picture', 'pictures/PicturesAhead'}])
        self.assertTrue(any('is gone' in n for n in notes), notes)

    def test_an_include_of_no_file(self):
        self.write('core/Paths.cpp', 'core/Paths.h')
        self.assertOneProblem('core/Paths.cpp:1', 'core/Paths.h, which does not exist')

    def test_product_code_including_tests(self):
        self.write('tests/TestServices.h')
        self.write('desktop/Services.cpp', 'tests/TestServices.h')
        self.assertOneProblem('desktop/Services.cpp:1', 'tests/ is not product code')

    QT = '/usr/lib/x86_64-linux-gnu/libQt6{}.so.6.4.2'

    def test_tests_linking_what_their_layer_may_are_no_problem(self):
        # A test below the user interface on Qt Core and Gui; one of desktop/ with widgets.
        self.write('tests/content/test_ansi.cpp')
        self.write('tests/pictures/test_jpeg.cpp')
        self.write('tests/desktop/test_blend.cpp')
        self.link('content_test_ansi', 'content/libvornelle_content.a', self.QT.format('Test'),
                  'core/libvornelle_core.a', self.QT.format('Core'))
        self.link('pictures_test_jpeg', 'pictures/libvornelle_pictures.a', self.QT.format('Test'),
                  self.QT.format('Gui'), self.QT.format('Core'))
        self.link('desktop_test_blend', 'desktop/libvornelle_desktop.a', self.QT.format('Widgets'),
                  self.QT.format('Gui'), self.QT.format('Core'))
        self.assertEqual(self.problems(build=self.root / 'build'), [])

    def test_a_lower_layers_test_linking_widgets(self):
        cases = (('core', 'test_paths', self.QT.format('Widgets'), 'libQt6Widgets.so.6.4.2'),
                 ('content', 'test_ansi', 'desktop/libvornelle_desktop.a', 'libvornelle_desktop.a'),
                 ('skin', 'test_graphics', '-lQt6Widgets', '-lQt6Widgets'),
                 ('author', 'test_check', 'controls/libvornelle_controls.a', 'libvornelle_controls.a'))
        for layer, test, library, shown in cases:
            with self.subTest(layer=layer):
                shutil.rmtree(self.root / 'build', ignore_errors=True)
                shutil.rmtree(self.root / 'tests', ignore_errors=True)
                self.write(f'tests/{layer}/{test}.cpp')
                self.link(f'{layer}_{test}', f'{layer}/libvornelle_{layer}.a', library, self.QT.format('Core'))
                self.assertOneProblem(f'tests/{layer}/{test}.cpp:1', f'{layer}_{test} links {shown}',
                                      f'a test of {layer}/ runs without widgets', build=self.root / 'build')

    def test_a_lower_layers_test_the_build_does_not_link(self):
        # A test that is not built (or built under another name) is not taken as linking nothing.
        self.write('tests/audio/test_mediaplayer.cpp')
        self.link('audio_test_player', 'audio/libvornelle_audio.a')
        self.assertOneProblem('tests/audio/test_mediaplayer.cpp:1', 'audio_test_mediaplayer has no link line',
                              build=self.root / 'build')

    def test_a_build_without_build_ninja(self):
        (self.root / 'build').mkdir()
        self.assertOneProblem('no build.ninja in', build=self.root / 'build')

    def test_the_command_fails_on_a_test_linking_widgets(self):
        self.write('tests/stream/test_decodedstream.cpp')
        self.link('stream_test_decodedstream', 'stream/libvornelle_stream.a', 'desktop/libvornelle_desktop.a')
        run = subprocess.run([sys.executable, str(HERE / 'check_layout.py'), str(self.root), str(self.root / 'build')],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn('tests/stream/test_decodedstream.cpp:1: error: stream_test_decodedstream links '
                      'libvornelle_desktop.a', run.stdout)

    def test_the_command_fails_on_a_fault(self):
        self.write('core/Paths.cpp', 'content/Ansi.h')
        self.write('content/Ansi.h')
        run = subprocess.run([sys.executable, str(HERE / 'check_layout.py'), str(self.root)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn('core/Paths.cpp:1: error:', run.stdout)


if __name__ == '__main__':
    unittest.main()
