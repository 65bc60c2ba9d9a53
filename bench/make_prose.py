#!/usr/bin/env python3
"""Writes generated Russian prose in KOI-8 with CR LF line ends: make_prose.py OUT MEGABYTES.

Paragraphs of sentences from the word list below, with ё, commas, quotes, dashes, dialogue,
numbers and № signs, wrapped at about 60 bytes a line like a text typed for a terminal. The same
seed gives the same file, so figures from different days are of the same text.

KOI8-R has no byte for « » — № …: texts in KOI-8 carry them as " -- N and three dots, and so
does this one (encoding with errors="strict" keeps any other sign from sneaking in as '?').
"""
import random
import sys
import textwrap

from repeat_to_size import write_repeated

NOUNS = """дом город улица окно дверь стол книга письмо слово время жизнь день ночь утро вечер
год час минута человек женщина мужчина ребёнок мать отец брат сестра друг сосед учитель врач
земля вода река море лес поле дорога небо солнце звезда ветер снег дождь берёза ёлка сад
работа завод школа газета журнал вопрос ответ дело мысль память сердце голова рука глаза лицо
голос песня музыка картина история страна народ власть закон деньги цена рубль копейка
машина поезд вокзал станция самолёт корабль телефон телеграмма бумага карандаш тетрадь
счёт отчёт приказ совет съезд комната кухня лестница крыльцо огонь печь хлеб молоко чай
сахар соль яблоко картофель мёд берег остров гора холм овраг болото озеро мост площадь""".split()
VERBS = """сказал ответил спросил пришёл ушёл вернулся увидел услышал понял знал думал помнил
забыл написал прочитал открыл закрыл взял положил поставил сел встал лёг пошёл побежал
остановился улыбнулся засмеялся заплакал молчал ждал искал нашёл потерял купил продал
отдал получил начал кончил решил хотел мог должен любил жил работал учился читал писал
смотрел слушал говорил шёл ехал плыл летел стоял сидел лежал несёт везёт идёт ведёт
берёт даёт поёт живёт ждёт зовёт""".split()
ADJECTIVES = """старый новый большой маленький высокий низкий длинный короткий белый чёрный
красный синий зелёный жёлтый серый тёмный светлый тёплый холодный лёгкий тяжёлый добрый
злой умный глупый весёлый грустный тихий громкий ранний поздний последний первый второй
третий четвёртый пятый русский городской деревенский железный деревянный каменный""".split()
ADVERBS = """тогда потом сейчас теперь здесь там туда сюда всегда никогда иногда часто редко
быстро медленно тихо громко хорошо плохо долго вдруг опять ещё уже почти совсем очень""".split()
SMALL = "и а но что как где когда если чтобы или да же ли бы не ни".split()
PREPOSITIONS = "в на за под над перед у из от до по о об с со к без через для при про".split()
PRONOUNS = "я ты он она оно мы вы они его её их него неё всё все это тот этот мой твой свой".split()
NAMES = """Иван Пётр Фёдор Семён Алексей Николай Сергей Андрей Мария Анна Алёна Наталья Ольга
Татьяна Елена Москва Петербург Киев Новгород Волга Урал Сибирь Россия Артём Ковалёв
Королёв Соловьёв Воробьёв""".split()
COMMON = NOUNS * 3 + VERBS * 2 + ADJECTIVES * 2 + ADVERBS + SMALL * 4 + PREPOSITIONS * 4 + PRONOUNS * 3

# The signs KOI8-R lacks, as a KOI-8 text writes them.
IN_KOI8 = str.maketrans({"«": '"', "»": '"', "—": "--", "№": "N", "…": "..."})


def number(rng):
    kind = rng.random()
    if kind < 0.3:
        return str(rng.randint(1700, 2030))  # a year
    if kind < 0.5:
        return "№ " + str(rng.randint(1, 999))
    if kind < 0.7:
        return f"{rng.randint(0, 99)},{rng.randint(0, 99):02d}"
    return str(rng.randint(2, 500))


def word(rng):
    r = rng.random()
    if r < 0.06:
        return rng.choice(NAMES)
    if r < 0.09:
        return number(rng)
    return rng.choice(COMMON)


def sentence(rng):
    words = [word(rng) for _ in range(rng.randint(4, 15))]
    for i in range(2, len(words) - 1):
        r = rng.random()
        if r < 0.12:
            words[i] += ","
        elif r < 0.15:
            words[i] += " —"
    if rng.random() < 0.12:  # a quoted name or title
        i = rng.randrange(1, len(words))
        words[i] = "«" + words[i].capitalize() + "»"
    text = " ".join(words)
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", ".", "!", "?", "…"])


def paragraph(rng):
    if rng.random() < 0.25:  # a line of dialogue
        return "— " + sentence(rng) + " — " + rng.choice(VERBS) + " " + rng.choice(NAMES) + "."
    return " ".join(sentence(rng) for _ in range(rng.randint(2, 7)))


def main():
    out, megabytes = sys.argv[1], int(sys.argv[2])
    rng = random.Random(866)
    lines = []
    size = 0
    while size < 6 << 20:
        for line in textwrap.wrap(paragraph(rng), width=68, initial_indent="  ",
                                  break_on_hyphens=False):
            data = line.translate(IN_KOI8).encode("koi8_r", errors="strict") + b"\r\n"
            lines.append(data)
            size += len(data)
    write_repeated(out, b"".join(lines), megabytes)


# make_prose_signs.py takes the word lists and sentences from here.
if __name__ == "__main__":
    main()
